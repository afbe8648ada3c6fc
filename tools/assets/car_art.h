// The car sprites' drawing and the PNG writer behind them, for the other
// pictures that show the cars.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Player 1's red or player 2's blue car, nose up, as straight (not
// premultiplied) RGBA32 rows.
std::vector<uint8_t> draw_car_sprite(int player, int& width, int& height);
// Encodes RGBA32 rows as a PNG written atomically to path.
bool save_rgba_png(const std::string& path, std::vector<uint8_t>& rgba, int width, int height);
