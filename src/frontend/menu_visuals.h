// The look of the menu: the textures a visit prepares when it opens, and one
// complete frame painted from the menu's state.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/help_screen.h"
#include "frontend/menu_layout.h"
#include "frontend/menu_state.h"
#include "store/lap_records.h"
#include "track/own_tracks.h"
#include "track/track.h"
#include "track/track_slots.h"

// A texture with its logical size and its pixel size.
struct MenuTexture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;    // logical units
    int pw = 0, ph = 0;  // pixels
};

struct TrackCard {
    MenuTexture thumb;
    int slot = 0;
    MenuTexture caption, holder, best;
    // A track that cannot be raced: why, on the card and, once chosen,
    // "cannot be raced: why" under it. Absent for a raceable track.
    MenuTexture problem, problem_line;
};

// A rendered name: sizes in output pixels.
struct NameTexture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    int caret_x = 0;
};

struct StartButton {
    SDL_Texture* tex = nullptr;
    double aspect = 0;
    uint32_t pressed_at = 0;
    uint32_t shown_at = 0;
    float hover = 0;
    uint32_t last_frame = 0;
};

struct Sparkle {
    int x = 0, y = 0;  // header image pixels
    uint32_t born = 0, life = 0;
    float size = 0;  // logical units
};

// Thumbnails that take the whole picture to make (no cached or shipped copy),
// made on a thread of their own while the menu runs; their cards show the
// track's grid until then.
struct LateThumbnails;

struct MenuVisuals {
    int W = 1280, H = 720, out_w = 1280, out_h = 720;
    int opened_out_h = 720;  // output height the names were rendered for
    double scale = 1;
    SDL_Texture* gradient = nullptr;
    // The background as the frame starts from it: the gradient stretched over
    // the output once, and the header added once it rests; one plain copy a
    // frame instead of a stretch (and a blended header) each time.
    SDL_Texture* backdrop = nullptr;
    int backdrop_w = 0, backdrop_h = 0;
    bool backdrop_has_header = false;
    SDL_Texture* header = nullptr;
    int hw = 0, hh = 0;
    std::vector<SDL_Point> sparkle_points;
    std::vector<Sparkle> sparkles;
    uint32_t next_sparkle_at = 0;
    SDL_Texture* glow = nullptr;
    SDL_Texture* help_box = nullptr;
    MenuTexture pointer;
    StartButton start;
    MenuTexture headings[3];
    MenuTexture labels[2];  // "red:", "blue:"
    MenuTexture question;
    MenuTexture practice, race, chevron, laps_label;
    // The lap counts to offer (set before opening) and their numbers.
    std::vector<int> lap_table{kLapTable.begin(), kLapTable.end()};
    std::vector<MenuTexture> laps;
    MenuTexture credits;
    TTF_Font* mode_font = nullptr;
    TTF_Font* caption_font = nullptr;
    // The network row's: a step smaller than the modes', so the row fits
    // between Race and the track heading.
    TTF_Font* network_font = nullptr;
    NameTexture names[3];  // red, blue, the join address
    std::vector<TrackCard> cards;
    TrackCard extra;
    TrackRecords summary;
    PerSlot<std::string> tracks;    // each slot's track file, empty when free
    PerSlot<std::string> problems;  // why a slot's track cannot be raced, empty when it can
    PerSlot<std::string> images;
    // The players' own tracks in name order, why each cannot be raced (empty
    // when it can), and their cards, made when the page first shows them.
    std::vector<OwnTrack> own;
    std::vector<std::string> own_problems;
    std::vector<TrackCard> own_cards;
    TrackCard new_card;        // opens the track editor
    MenuTexture own_heading;   // "your tracks", for the heading of their page
    MenuTexture tabs[2];       // the page tabs: to the own tracks, back
    MenuTexture choose_first;  // "choose a track first"
    // The network race: "Host a network race", "join:", the address's
    // placeholder and what a bad address is told.
    MenuTexture host, join_label, address_hint, address_refused;
    // The hint line's pieces, each rendered once when first shown.
    std::map<std::string, MenuTexture> hint_texts;
    HelpScreenCache help_cache;
    std::shared_ptr<LateThumbnails> late;
};

// The credits line.
extern const char kMenuCredits[];

// Colours of the menu.
constexpr SDL_Color kGold{255, 215, 80, 255};
constexpr SDL_Color kMuted{150, 165, 195, 255};
constexpr SDL_Color kHeadingColour{210, 225, 255, 255};
constexpr SDL_Color kRedLabel{235, 95, 85, 255};
constexpr SDL_Color kBlueLabel{95, 160, 255, 255};
constexpr SDL_Color kNameColour{235, 240, 255, 255};
constexpr SDL_Color kCaretColour{190, 90, 255, 255};
// What the menu says when something cannot be done.
constexpr SDL_Color kProblemColour{255, 130, 110, 255};

// Everything the menu opens with: images, fonts, text, cards and the slots'
// pictures. Each failure prints its line and leaves that piece out.
void open_menu_visuals(SDL_Renderer* renderer, MenuVisuals& v);
// Starts reading the header image (and finding its sparkle points) on a
// thread of its own, for a start that opens with the menu or the intro: the
// menu's first visit takes it instead of reading it itself.
void preload_menu_header();
void release_menu_visuals(MenuVisuals& v);
// Releases the card's textures and zeroes its sizes.
void release_card(TrackCard& card);
// The card of the own track `index`, as build_card makes a slot's.
bool build_own_card(SDL_Renderer* renderer, MenuVisuals& v, int index, TrackCard& card);
// The card of `slot`: its picture, or else its grid drawn (from `grid` when
// given, else read from the track file), or a plain panel when the file holds
// no grid. A picture that fails is printed and the grid drawn instead. False
// when the slot has no track file or no texture can be made.
// A thumbnail made ahead (thumbnail_surface), or why it could not be.
struct PreparedThumbnail {
    SDL_Surface* surface = nullptr;
    std::string error;
    bool late = false;  // it would take the whole picture: to be made while the menu runs
};
// `prepared`, when given, is the card's thumbnail made ahead: its surface is
// taken (and freed) instead of making one here.
bool build_card(SDL_Renderer* renderer, MenuVisuals& v, int slot, TrackCard& card, const Track* grid = nullptr,
                PreparedThumbnail* prepared = nullptr);
// The cards' thumbnail height in output pixels: 130 logical units.
int card_thumbnail_height(const MenuVisuals& v);
// Puts the late thumbnails made since the last call on their cards (a card
// shown meanwhile keeps its grid when its picture fails, with the line
// "track thumbnail %s: %s"). Called once a frame; true when one came.
bool take_late_thumbnails(SDL_Renderer* renderer, MenuVisuals& v);
// Waits for the thumbnail being made, leaves the rest unmade.
void stop_late_thumbnails(MenuVisuals& v);
// Re-renders a name and measures its caret position.
void render_name(SDL_Renderer* renderer, MenuVisuals& v, int field, const NameText& name);

// The sizes the click tests need, for this frame; the own page's cards as
// `s` (when given) shows them.
MenuGeometry menu_geometry(const MenuVisuals& v, const MenuState* s = nullptr);

// Applies the card-row rules, then draws and (when asked) presents one frame
// with a black overlay of strength `overlay`.
void menu_frame(SDL_Renderer* renderer, MenuState& s, MenuVisuals& v, uint32_t now, float overlay, bool present = true);

// Pieces of the frame that are plain arithmetic.
std::vector<SDL_Point> find_sparkle_points(const uint8_t* rgba, int w, int h, int pitch);
struct HeaderPose {
    SDL_Rect dst{};
    double angle = 0;
    bool linear = false;
};
HeaderPose header_pose(SDL_Rect final_rect, int content_h, uint32_t elapsed);
float sparkle_brightness(float u);
// Alpha and zoom of the start button this frame; updates its hover and timers.
struct StartLook {
    int alpha = 0;
    float zoom = 1;
};
StartLook update_start_button(StartButton& b, uint32_t now, bool slot_chosen, bool pointer_over);
int credits_slice_value(int slice, uint32_t now);
// The card's caption: the track file's name without its extension, less the
// slot digit and underscore when the name is longer than those two.
std::string card_caption(const std::string& track_path);
// Alpha of the help box's rounded outline at pixel (x, y) of an n x n square.
uint8_t help_box_alpha(int n, int x, int y);
