#include "sim/car_physics.h"

#include <cmath>

#include "sim/angles.h"
#include "sim/trig_memo.h"

namespace {

double turn_sign(const Controls& c) {
    if (c.left && !c.right) return -1;
    if (c.right && !c.left) return 1;
    return 0;
}

}  // namespace

Controls effective_controls(Car& car) {
    Controls out = car.controls;
    // Long enough that a quick tap while steering still throws the car into
    // a drift.
    if (car.controls.handbrake && !car.handbrake_prev) car.handbrake_window = static_cast<int32_t>(SIM_HANDBRAKE_TAP);
    car.handbrake_prev = car.controls.handbrake;
    if (car.handbrake_window > 0) {
        --car.handbrake_window;
        if (car.controls.left || car.controls.right) out.handbrake = 1;
    }
    return out;
}

void step_car(Car& car, const Controls& controls, double resistance) {
    CarState& st = car.state;
    const double theta = st.heading;
    double f = st.drive;
    uint8_t drifting = st.drifting;
    const SinCos v_dir = sin_cos(st.vel_dir), h_dir = sin_cos(theta);
    const double vx = st.speed * v_dir.cos, vy = st.speed * v_dir.sin;
    double a = 0, turn = 0, mx = 0, my = 0;
    bool drift_motion = false;

    // Above SIM_HANDBRAKE_DRIFT the handbrake locks the car into a drift and
    // bleeds the drive; below it (nearly standing) the handbrake reverses
    // instead. Reversing pulls harder than the engine: braking bites.
    if (controls.handbrake && f > SIM_HANDBRAKE_DRIFT) {
        f *= SIM_HANDBRAKE_BLEED;
        if (controls.accelerate) {
            f += (SIM_REV_MAX - f) * SIM_ACC * SIM_ACC_GAIN;
            if (f > SIM_DRIVE_MAX) f = SIM_DRIVE_MAX;
        }
        a = std::fabs(f);
        drift_motion = true;
    } else {
        if (controls.handbrake) {
            drifting = 0;
            double rev = f - (SIM_REV_MAX + f) * SIM_ACC * SIM_REV_GAIN;
            f = rev > -SIM_REV_TOP * SIM_REV_MAX ? rev : -SIM_REV_TOP * SIM_REV_MAX;
        }
        if (controls.accelerate) {
            f += (SIM_REV_MAX - f) * SIM_ACC * SIM_ACC_GAIN;
            if (f > SIM_DRIVE_MAX) f = SIM_DRIVE_MAX;
        }
        a = std::fabs(f);
        double g = f < 0 ? -1 : 1;
        if (drifting) {
            drift_motion = true;
        } else {
            // Turn rate grows with speed but levels off: a crawling car
            // barely turns, a fast one turns about as sharply as a medium one.
            double t = SIM_TURN * a * (1 / (SIM_TURN_CURVE * a + SIM_TURN_FLOOR)) * g;
            turn = turn_sign(controls) * t;
            mx = SIM_GRIP * f * h_dir.cos + (1 - SIM_GRIP) * vx;
            my = SIM_GRIP * f * h_dir.sin + (1 - SIM_GRIP) * vy;
        }
    }
    if (drift_motion) {
        turn = turn_sign(controls) * SIM_TURN * SIM_TURN_SK;
        mx = SIM_SKID_THR * f * h_dir.cos + SIM_SKID * vx;
        my = SIM_SKID_THR * f * h_dir.sin + SIM_SKID * vy;
        if (SIM_SIDE_GRIP > 0) {
            double nx = -h_dir.sin, ny = h_dir.cos;
            double l = mx * nx + my * ny;
            mx -= SIM_SIDE_GRIP * l * nx;
            my -= SIM_SIDE_GRIP * l * ny;
        }
        drifting = 1;
    }
    if (resistance > 0) {
        double keep = 1 - resistance;
        if (keep < 0) keep = 0;
        mx *= keep;
        my *= keep;
    }
    double heading = wrap_angle(theta + turn);
    st.x += SIM_VSCALE * mx;
    st.y += SIM_VSCALE * my;
    // The direction of the new velocity serves both the drift test and
    // vel_dir: worked out once.
    const double s = std::sqrt(mx * mx + my * my);
    const bool need_dir = a >= SIM_DRIFT_EXIT_DRIVE || s > 1e-9;
    const double m_dir = need_dir ? std::atan2(my, mx) : 0.0;
    // A drift ends once the car moves close to where it points; at a low
    // drive it never ends by itself, so a slow spin is not cut short.
    if (a >= SIM_DRIFT_EXIT_DRIVE) {
        double u = wrap_angle(m_dir - heading);
        if (std::fabs(u) < SIM_DRIFT_EXIT_ANGLE) drifting = 0;
    }
    // Rolling loss: a car left alone coasts to a stop in 2534 substeps
    // (about 2.5 s) from full drive.
    if (f > 0) {
        f -= SIM_ROLL_LOSS * SIM_ACC;
        if (f < 0) f = 0;
    } else if (f < 0) {
        f += SIM_ROLL_LOSS * SIM_ACC;
        if (f > 0) f = 0;
    }
    st.speed = s;
    st.vel_dir = s > 1e-9 ? m_dir : heading;
    st.heading = heading;
    st.drive = f;
    st.drifting = drifting;
}

void place_at_start(Car& car, const Track& track, int side, const CarBody& body) {
    const double theta = track.start_angle;
    const double k = side * body.start_offset;
    CarState& st = car.state;
    st.x = track.start_col + 0.5 - k * std::sin(theta);
    st.y = track.start_row + 0.5 + k * std::cos(theta);
    st.speed = 0;
    st.heading = theta;
    st.vel_dir = theta;
    st.drive = 0;
    st.drifting = 0;
    st.wall_flag = 0;
}

void reset_car(Car& car, const Track& track, int side, const CarBody& body) {
    place_at_start(car, track, side, body);
    car.controls = Controls{};
    car.prev_state = car.state;
}
