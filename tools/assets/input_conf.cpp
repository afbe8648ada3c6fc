// The commented example of the gamepad bindings goes beside the game, where a
// player copies it to input.conf.
#include <string>

#include "asset_job.h"

namespace {

bool copy_input_conf_example(const AssetContext& ctx) {
    return copy_file_if_changed(ctx.source_dir + "/assets/input.conf.example", ctx.game_dir + "/input.conf.example");
}

}  // namespace

DUSTLAP_ASSET_JOB("input_conf", 2, copy_input_conf_example);
