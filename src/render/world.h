// Drawing what a player sees of the world: the track, skid marks, cars and the
// ghost, all placed by track cells through the view's origin and zoom.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "render/player_view.h"

struct Track;

// Player colours and the colour of a raster cell character.
constexpr uint32_t RED_BODY_COLOR = 0xFF4646DCu;   // 220, 70, 70
constexpr uint32_t RED_TRIM_COLOR = 0xFF50C8FFu;   // 255, 200, 80
constexpr uint32_t BLUE_BODY_COLOR = 0xFFE68250u;  // 80, 130, 230
constexpr uint32_t BLUE_TRIM_COLOR = 0xFFFFE6C8u;  // 200, 230, 255
SDL_Color raster_cell_color(uint8_t cell);

// Texture of the track's cells at world_scale pixels per cell, made in memory
// a strip at a time and uploaded (no drawing calls per cell),
// goal line chequered. *out_w and *out_h are always written. Null (and one SDL
// log line) when the texture cannot be created.
SDL_Texture* build_raster_texture(SDL_Renderer* renderer, const Track& track, int* out_w, int* out_h);
// As above, halving world_scale after each failure; null when even scale 1
// fails. world_scale keeps the last value tried.
SDL_Texture* build_raster_texture_retrying(SDL_Renderer* renderer, const Track& track, int* out_w, int* out_h);

// Alpha of a skid sample of this age: 230 when fresh, 0 from 4000 ms on.
uint8_t skid_alpha(uint32_t age_ms);
// The trail's marks as one geometry call, clipped to `clip`.
void draw_skid_marks(SDL_Renderer* renderer, const SkidTrail& trail, double origin_x, double origin_y, double k,
                     const ViewRect& clip, uint32_t now);

// Drawn size of a car sprite (texture sprite_w x sprite_h) at the current zoom.
SDL_FPoint car_sprite_size(int sprite_w, int sprite_h);
// A car centred at (x, y) screen pixels: the sprite with a shadow, or three
// quads in the car's colours when there is no sprite.
void draw_car(SDL_Renderer* renderer, SDL_Texture* sprite, uint32_t body_color, uint32_t trim_color, uint8_t alpha,
              float x, float y, double heading);

// One player's view into own.viewport: track, both trails, the other car
// (unless its view is hidden and show_other is off), the ghost (when given)
// and the own car. own_alpha / other_alpha are the cars' fade_alpha.
void draw_player_view(SDL_Renderer* renderer, SDL_Texture* shown, int shown_w, int shown_h, const Track& track,
                      const PlayerView& own, const CarPose& own_pose, uint8_t own_alpha, const PlayerView& other,
                      const CarPose& other_pose, uint8_t other_alpha, const CarPose* ghost_pose,
                      bool show_other = false);

// Destroys the view's sprite, ghost sprite and track tiles; the handles
// become null.
void destroy_view_textures(PlayerView& view);
