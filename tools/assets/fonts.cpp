// The game's font files are copies of free fonts from Debian's packages, one
// chosen for each role, installed under the names the game opens.
#include <cstdio>
#include <string>

#include "asset_job.h"

namespace {

struct FontChoice {
    const char* game_name;  // under art/fonts/
    const char* system_path;
    const char* licence;  // the package's copyright file
};

// heavy geometric sans: HUD labels, notices, "WINNER!"
// monospace bold: times, "GAME OVER"
// brush face: the intro line
// outlined display face: menu headings
// rounded friendly face: menu items and key labels
// semi-bold italic and semi-bold sans: credits and the help screen
const FontChoice kFonts[] = {
    {"Montserrat-Black.otf", "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf",
     "/usr/share/doc/fonts-league-spartan/copyright"},
    {"LiberationMono-Bold.ttf", "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
     "/usr/share/doc/fonts-liberation2/copyright"},
    {"RocketBrush-DYwyW.otf", "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf",
     "/usr/share/doc/fonts-kaushanscript/copyright"},
    {"StarJediOutline-y0xm.ttf", "/usr/share/fonts/truetype/rampart/RampartOne-Regular.ttf",
     "/usr/share/doc/fonts-rampart/copyright"},
    {"Quango-xlVR.otf", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
     "/usr/share/doc/fonts-comfortaa/copyright"},
    {"Montserrat-SemiBoldItalic.otf", "/usr/share/fonts/opentype/cabin/Cabin-SemiBoldItalic.otf",
     "/usr/share/doc/fonts-cabin/copyright"},
    {"Montserrat-SemiBold.otf", "/usr/share/fonts/opentype/cabin/Cabin-SemiBold.otf",
     "/usr/share/doc/fonts-cabin/copyright"},
};

bool make_fonts(const AssetContext& ctx) {
    std::string dir = ctx.game_dir + "/art/fonts/";
    if (!ensure_dir(dir)) return false;
    bool ok = true;
    for (const FontChoice& f : kFonts) {
        std::string name = f.game_name;
        std::string stem = name.substr(0, name.rfind('.'));
        ok = copy_file_if_changed(f.system_path, dir + name) && ok;
        ok = copy_file_if_changed(f.licence, dir + stem + ".LICENSE.txt") && ok;
    }
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("fonts", 0, make_fonts);
