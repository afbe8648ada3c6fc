#include "app/track_stage.h"

#include <filesystem>
#include <utility>

#include "render/picture_preload.h"
#include "render/render_settings.h"
#include "render/view.h"
#include "render/world.h"
#include "store/data_path.h"
#include "track/own_tracks.h"
#include "track/track_loader.h"
#include "track/track_preload.h"

namespace {

// The picture beside a track file: the same path with ".png" as extension.
std::string image_path_for(const std::string& track_path) {
    std::filesystem::path p(track_path);
    p.replace_extension(".png");
    return p.string();
}

void destroy(SizedTexture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = SizedTexture{};
}

// One of the players' own tracks when the file lies in their folder of
// tracks under a good name; else a key that keeps no records.
TrackKey own_track_key(const std::string& path) {
    const std::string folder = own_tracks_dir();
    const std::filesystem::path p(path);
    if (folder.empty() || p.extension() != ".trk" ||
        p.parent_path().lexically_normal() != std::filesystem::path(folder).parent_path().lexically_normal())
        return TrackKey{};
    const std::string name = p.stem().string();
    return is_own_track_name(name) ? TrackKey::own_track(name) : TrackKey{};
}

}  // namespace

TrackStage::~TrackStage() {
    destroy(picture_);
    destroy(raster_);
}

const std::string& TrackStage::slot_path(int32_t slot) const {
    static const std::string none;
    if (slot < 1 || slot > kTrackSlots) return none;
    return slots_[static_cast<size_t>(slot)];
}

bool TrackStage::load(const std::string& path) {
    const std::string picture = image_path_for(path);
    const bool preloaded = picture_preloaded(picture);
    const bool later = defer_;
    std::string old_picture;
    SDL_Texture* spare = nullptr;
    if (!preloaded && !later) {
        // A track changed in the race (or chosen in the menu): its file is
        // read on a thread of its own while the picture decodes on the
        // others, straight into its texture. That is the old picture's, when
        // they are of one size, or a new one made once the old is gone, so
        // that two are never held at once; should the new track fail to
        // read, the old picture is loaded again.
        preload_track(path);
        if (picture_.texture) {
            old_picture = image_path_for(path_);
            spare = picture_.texture;
            picture_ = SizedTexture{};
            shown_ = raster_;
        }
    }
    // A preloaded picture is taken first: its strips go into the texture
    // while the track's maps are still being made. It has nothing to say, so
    // the log reads the same either way.
    SDL_Texture* img = !later ? load_track_picture(renderer_, picture, spare) : nullptr;
    Track loaded;
    if (!load_track_preloaded(path, loaded)) {
        if (img) SDL_DestroyTexture(img);
        if (!old_picture.empty()) {
            picture_.texture = load_track_picture(renderer_, old_picture);
            if (picture_.texture)
                SDL_QueryTexture(picture_.texture, nullptr, nullptr, &picture_.width, &picture_.height);
            shown_ = show_picture_ && picture_.texture ? picture_ : raster_;
        }
        return false;
    }
    Track previous = std::move(track_);
    track_ = std::move(loaded);
    world_scale = world_scale_for_track(renderer_, track_);
    zoom_level = 0;

    destroy(picture_);
    deferred_picture_.clear();
    // A picture too large to hold was left out (one line said so); the track
    // still loads and is drawn from its grid.
    if (img) {
        picture_.texture = img;
        SDL_QueryTexture(img, nullptr, nullptr, &picture_.width, &picture_.height);
    }

    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture_retrying(renderer_, track_, &w, &h);
    if (!raster) {
        destroy(picture_);
        track_ = std::move(previous);
        show_picture_ = false;
        shown_ = raster_;
        return false;
    }
    destroy(raster_);
    raster_ = SizedTexture{raster, w, h};
    show_picture_ = picture_.texture != nullptr;
    shown_ = show_picture_ ? picture_ : raster_;
    path_ = path;
    if (later) deferred_picture_ = picture;
    slot_ = 0;
    for (int32_t d = 1; d <= kTrackSlots; ++d)
        if (slot_path(d) == path) {
            slot_ = d;
            break;
        }
    key_ = slot_ != 0 ? TrackKey(slot_) : own_track_key(path);
    trial_ = false;
    return true;
}

void TrackStage::load_built_in() {
    track_ = make_default_track();
    world_scale = world_scale_for_track(renderer_, track_);
    zoom_level = 0;
    destroy(raster_);
    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture(renderer_, track_, &w, &h);
    raster_ = SizedTexture{raster, w, h};
    shown_ = raster_;
    show_picture_ = false;
    trial_ = false;
}

bool TrackStage::load_trial(const Track& track, const CoursePicture& picture) {
    Track previous = std::move(track_);
    track_ = track;
    const int32_t previous_scale = world_scale;
    world_scale = world_scale_for_track(renderer_, track_);
    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture_retrying(renderer_, track_, &w, &h);
    if (!raster) {
        track_ = std::move(previous);
        world_scale = previous_scale;
        return false;
    }
    zoom_level = 0;
    destroy(raster_);
    raster_ = SizedTexture{raster, w, h};
    destroy(picture_);
    deferred_picture_.clear();
    if (SDL_Texture* img = picture_texture_from_rgb(renderer_, static_cast<uint32_t>(picture.width),
                                                    static_cast<uint32_t>(picture.height), picture.rgb.data()))
        picture_ = SizedTexture{img, picture.width, picture.height};
    show_picture_ = picture_.texture != nullptr;
    shown_ = show_picture_ ? picture_ : raster_;
    path_.clear();
    slot_ = 0;
    key_ = TrackKey{};
    trial_ = true;
    return true;
}

void TrackStage::set_picture_aside() {
    if (trial_) {
        // made in memory: the next test drive makes it again
        destroy(picture_);
        show_picture_ = false;
        shown_ = raster_;
        return;
    }
    if (!picture_.texture || path_.empty()) return;
    destroy(picture_);
    show_picture_ = false;
    shown_ = raster_;
    deferred_picture_ = image_path_for(path_);
}

void TrackStage::attach_deferred_picture() {
    if (deferred_picture_.empty()) return;
    SDL_Texture* img = load_track_picture(renderer_, deferred_picture_);
    deferred_picture_.clear();
    if (!img) return;
    picture_.texture = img;
    SDL_QueryTexture(img, nullptr, nullptr, &picture_.width, &picture_.height);
    show_picture_ = true;
    shown_ = picture_;
}

bool TrackStage::toggle_picture() {
    if (!picture_.texture) return false;
    show_picture_ = !show_picture_;
    shown_ = show_picture_ ? picture_ : raster_;
    return true;
}
