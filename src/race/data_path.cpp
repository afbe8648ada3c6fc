/*
 * Builds file paths by plain concatenation onto SDL's folder, whose string is copied on the first
 * call and then freed.
 */
#include "race/data_path.h"

#include <SDL.h>

const std::string& data_dir() {
    static const std::string dir = [] {
        std::string result;
        if (char* pref = SDL_GetPrefPath("", "Dustlap")) {
            result = pref;
            SDL_free(pref);
        }
        return result;
    }();
    return dir;
}

std::string data_path(const std::string& file_name) {
    return data_dir() + file_name;
}
