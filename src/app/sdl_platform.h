// The platform services the lower layers ask for through plain function
// pointers, answered by SDL: the wall clock and the per-user data folder.
#pragma once

// Installs SDL_GetTicks / SDL_Delay as the wall clock and SDL_GetPrefPath as
// the source of the data folder. Call first thing at start-up.
void install_sdl_platform();
