// Placeholder: the car model lands with the driving code.
#pragma once

constexpr double SIM_SPEED = 10.0;
