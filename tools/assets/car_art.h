// The car sprite drawing, shared by the car art and the game's icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace car_art {

// Size of a drawn car, nose up.
constexpr int kWidth = 220, kHeight = 440;

struct Rgb {
    double r, g, b;
};

struct CarLook {
    Rgb body, stripe;
};

extern const CarLook kRedCar;
extern const CarLook kBlueCar;

// The car as straight (not premultiplied) RGBA bytes, kWidth x kHeight.
std::vector<uint8_t> draw_car(const CarLook& look);

// Encodes straight RGBA bytes as a PNG and writes it atomically.
bool save_png(const std::string& path, std::vector<uint8_t>& rgba, int width, int height);

}  // namespace car_art
