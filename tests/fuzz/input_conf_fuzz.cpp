// input.conf: reading never fails for a plain file, and what it reads, written
// back in the documented form, reads back the same.
#include "fuzz_support.h"
#include "input/input_conf.h"

namespace {

// Writes the fuzz bytes as input.conf, reads both players' bindings and checks their ranges, then
// writes the bindings back as text and reads them again. same() compares the fields that section()
// writes, so a field added to one must be added to the other.
bool same(const GamepadConfig& a, const GamepadConfig& b) {
    return a.present == b.present && a.device == b.device && a.axis == b.axis && a.hat == b.hat &&
           a.accelerate_button == b.accelerate_button && a.brake_button == b.brake_button;
}

std::string index_text(const char* prefix, int32_t index) {
    return index < 0 ? std::string("none") : prefix + std::to_string(index);
}

std::string section(const char* name, const GamepadConfig& c) {
    // A missing section stays missing, so that present is still false on the second read.
    if (!c.present) return {};
    // check_config has made sure that a hat and an axis are never both set, so no binding is lost
    // here. With neither, axis is negative and this gives "none".
    std::string turn = c.hat >= 0 ? index_text("hat", c.hat) : index_text("axis", c.axis);
    return std::string("[") + name + "]\ndevice = " + c.device + "\nturn = " + turn +
           "\naccelerate = " + index_text("button", c.accelerate_button) +
           "\nbrake = " + index_text("button", c.brake_button) + "\n";
}

void check_config(const GamepadConfig& c) {
    FUZZ_CHECK(c.axis >= -1 && c.hat >= -1 && c.accelerate_button >= -1 && c.brake_button >= -1, "indexes");
    FUZZ_CHECK(c.axis < 0 || c.hat < 0, "both an axis and a hat steer");
    // Such a character would cut the name short when section() writes it back.
    FUZZ_CHECK(c.device.find_first_of(";#\n") == std::string::npos, "device keeps a comment or line break");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::work_dir() + "/input.conf";
    if (!fuzz::write_file(path, data, size)) return 0;
    GamepadConfig red, blue;
    FUZZ_CHECK(read_input_conf(path, red, blue), "a plain file failed to read");
    check_config(red);
    check_config(blue);

    if (!fuzz::write_file(path, section("red", red) + section("blue", blue))) return 0;
    GamepadConfig red2, blue2;
    FUZZ_CHECK(read_input_conf(path, red2, blue2), "the rewritten file failed to read");
    FUZZ_CHECK(same(red, red2) && same(blue, blue2), "bindings changed when written back and read");
    return 0;
}
