#pragma once

#include <string>

// Writes the PDF report of one player's best laps; true when the file was written.
bool write_highscore_pdf(const std::string& name, const std::string& path);
