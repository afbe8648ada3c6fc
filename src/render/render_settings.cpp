/*
 * Defines the shared settings with the values the program starts with.
 */
#include "render/render_settings.h"

int32_t world_scale = 18;
int32_t zoom_level = 0;
bool smooth_panning = false;
bool alt_ghost_sprite = false;
