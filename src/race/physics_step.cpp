/*
 * Runs one step's substeps for both cars: car by car, or in arcade mode interleaved, so that
 * contact is tested with both cars at the same substep index.
 */
#include "race/physics_step.h"

#include "sim/collisions.h"

void run_physics_step(Car& red, Car& blue, const SubstepContext& ctx, const SubstepObserver& observer) {
    Car* cars[2] = {&red, &blue};
    red.prev_state = red.state;
    blue.prev_state = blue.state;
    if (!ctx.arcade) {
        for (int k = 0; k < 2; ++k)
            for (int32_t i = 0; i < ctx.substeps; ++i) {
                bool hit = run_substep(*cars[k], i, ctx);
                if (observer) observer(k, hit);
                // Leaves only this car's loop; the blue car still gets its full run after a red
                // hit.
                if (hit) break;
            }
        return;
    }
    bool stopped[2] = {false, false};
    for (int32_t i = 0; i < ctx.substeps; ++i) {
        for (int k = 0; k < 2; ++k) {
            if (stopped[k]) continue;
            stopped[k] = run_substep(*cars[k], i, ctx);
            if (observer) observer(k, stopped[k]);
        }
        double strength = 0;
        // A contact of strength 0 adds no event. ctx.events must point to a list here.
        if (collide_cars(red, blue, *ctx.track, ctx.world_scale, strength) && strength > 0) {
            RaceEvent& e = ctx.events->emplace_back();
            e.kind = RaceEventKind::car_contact;
            e.strength = strength;
        }
    }
}
