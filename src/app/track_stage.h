// The track the game runs on, with its pictures: the track itself, the
// raster drawn from its cells, the picture beside its file, which of the two
// the views show, and the track slots found at start-up.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "course/course_picture.h"
#include "track/track.h"
#include "track/track_key.h"
#include "track/track_slots.h"

// A texture with the size it was made at.
struct SizedTexture {
    SDL_Texture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

class TrackStage {
  public:
    explicit TrackStage(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TrackStage();
    TrackStage(const TrackStage&) = delete;
    TrackStage& operator=(const TrackStage&) = delete;

    void set_slots(const TrackCatalog& catalog) { slots_ = catalog; }
    // The track file of a slot 1..kTrackSlots; empty for a free slot or any
    // other number.
    const std::string& slot_path(int32_t slot) const;

    // Parses the file and makes its pictures, at a world scale for this
    // renderer (zoom back to 0). On failure nothing changes, or, when the
    // raster cannot be made even at scale 1, the previous track comes back.
    bool load(const std::string& path);
    // The built-in oval, when no slot loads.
    void load_built_in();
    // A track made in memory with its picture: the track editor's, for a
    // test drive. It keeps no records. False, with nothing changed, when its
    // raster cannot be made.
    bool load_trial(const Track& track, const CoursePicture& picture);
    // The stage holds a test drive's track.
    bool on_trial() const { return trial_; }
    // While on, a load leaves the picture for attach_deferred_picture (a
    // preloaded one, whose upload has nothing to say, or the file), so that
    // the intro and the menu neither wait for it nor hold it: it takes a
    // track's worth of memory, and the menu may choose another track.
    void defer_pictures(bool on) { defer_ = on; }
    // Frees the picture, to be loaded again by attach_deferred_picture (the
    // menu, entered from a race, holds no track picture); the raster is shown
    // meanwhile.
    void set_picture_aside();
    void attach_deferred_picture();
    bool picture_deferred() const { return !deferred_picture_.empty(); }
    // The views show the picture instead of the raster or back (key T);
    // false when the track has no picture.
    bool toggle_picture();

    const Track& track() const { return track_; }
    // Empty for the built-in track; the slot whose file it is, else 0.
    const std::string& path() const { return path_; }
    int32_t slot() const { return slot_; }
    // What its records and ghosts are kept under: the slot, or the name of
    // one of the players' own tracks; none for any other file.
    const TrackKey& key() const { return key_; }
    const SizedTexture& shown() const { return shown_; }
    const SizedTexture& raster() const { return raster_; }
    const SizedTexture& picture() const { return picture_; }
    bool showing_picture() const { return show_picture_; }

  private:
    SDL_Renderer* renderer_;
    Track track_;
    std::string path_;
    int32_t slot_ = 0;
    TrackKey key_;
    TrackCatalog slots_;
    SizedTexture raster_, picture_, shown_;
    bool show_picture_ = false;
    bool defer_ = false;
    bool trial_ = false;
    std::string deferred_picture_;
};
