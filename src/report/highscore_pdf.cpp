#include "report/highscore_pdf.h"

#include <cstdio>

bool write_highscore_pdf(const std::string&, const std::string&) {
    std::fprintf(stderr, "-highscores is not available in this build\n");
    return false;
}
