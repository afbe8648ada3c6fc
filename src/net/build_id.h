// Which build of the game this is, as two computers compare it before they
// race: the race must come out the same to the bit on both, so it names the
// sources of everything that decides a race (base, track, sim, race) and of
// the protocol (net). Changing any of them changes it; the menus, drawing and
// sound do not.
#pragma once

const char* net_build_id();
