// The high-score report: one player's best lap on every track (the shipped
// slots, then the players' own tracks), with a
// picture of each track and the driven line of the stored ghost lap, as a PDF
// of A4 pages with six tracks to a page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "track/track_slots.h"

struct ReportEntry {
    std::string title;
    double best_seconds = 0;
    std::vector<uint8_t> jpeg;  // empty: no picture
    int32_t width = 0;
    int32_t height = 0;
    int32_t image_object = 0;  // 0: no image object written
};

struct ReportSlot {
    std::string track_path;    // empty when no track file fills the slot
    std::string picture_path;  // empty when there is no sibling .png
};

// Indexed by the slot number.
using ReportSlots = PerSlot<ReportSlot>;

// The track slots of the "tracks" folder, each with its sibling picture when
// that exists.
ReportSlots scan_report_slots();

// One of the players' own tracks, by its name, with its picture when there is
// one; empty paths when it is gone.
ReportSlot own_report_slot(const std::string& name);

// The heading of a slot's entry: "Track N" without a track file, else the
// file's stem without its "N_" prefix and with '_' shown as spaces.
std::string report_track_title(const ReportSlot& slot, int track_number);

// The complete PDF file for the entries; sets each entry's `image_object`.
std::string build_report_pdf(const std::string& name, std::vector<ReportEntry>& entries, const std::string& date);

// Writes the PDF report of one player's best laps; true when the file was written.
bool write_highscore_pdf(const std::string& name, const std::string& path);
