#include "track/track_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "track/road_maps.h"

namespace {

// Buffered byte reader: track files are read once, front to back.
class ByteReader {
  public:
    explicit ByteReader(std::FILE* f) : file_(f) {}
    // Next byte, or -1 at the end of the input.
    int get() {
        if (pos_ == len_ && !refill()) return -1;
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    int peek() {
        if (pos_ == len_ && !refill()) return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    // The rest of the line and its newline: the first `room` bytes go to
    // `out`, the others are skipped. Returns how many went to `out`, or -1
    // when the input has ended before the line's first byte. Whole runs of
    // the buffer at a time, as a grid is a megabyte of such lines.
    int64_t line(uint8_t* out, int64_t room) {
        if (pos_ == len_ && !refill()) return -1;
        int64_t kept = 0;
        for (;;) {
            const char* from = buf_ + pos_;
            const void* end = std::memchr(from, '\n', len_ - pos_);
            const size_t run = end ? static_cast<size_t>(static_cast<const char*>(end) - from) : len_ - pos_;
            const size_t take = std::min(run, static_cast<size_t>(room - kept));
            std::memcpy(out + kept, from, take);
            kept += static_cast<int64_t>(take);
            pos_ += run;
            if (end) {
                ++pos_;
                return kept;
            }
            if (!refill()) return kept;
        }
    }

  private:
    bool refill() {
        len_ = std::fread(buf_, 1, sizeof buf_, file_);
        pos_ = 0;
        return len_ > 0;
    }
    std::FILE* file_;
    char buf_[1 << 16];
    size_t pos_ = 0, len_ = 0;
};

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A formatted decimal integer: leading white space, optional sign, digits.
// Values beyond the int32 range saturate so that they still read as "too large"
// rather than as garbage.
bool read_int(ByteReader& in, int64_t& out) {
    while (is_space(in.peek())) in.get();
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') negative = in.get() == '-';
    if (in.peek() < '0' || in.peek() > '9') return false;
    int64_t v = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
        v = v * 10 + (in.get() - '0');
        if (v > INT32_MAX) v = int64_t{INT32_MAX} + 1;
    }
    out = negative ? -v : v;
    return true;
}

// One grid row as getline would read it: false when the input ends before any
// byte of the row. The first `width` bytes become cells, a carriage return
// among them grass; the rest of the line is skipped.
bool read_row(ByteReader& in, uint8_t* row, int32_t width) {
    const int64_t kept = in.line(row, width);
    if (kept < 0) return false;
    for (int64_t c = 0; c < kept; ++c) row[c] = row[c] == '\r' ? 'g' : row[c];
    return true;
}

double start_angle_for(const Track& t) {
    double dc = static_cast<double>(t.goal_max_col - t.goal_min_col);
    double dr = static_cast<double>(t.goal_max_row - t.goal_min_row);
    // negate the first component so that dr = 0 gives -0 and a one-cell line faces left
    double nx = -dr, ny = dc;
    double mx = (t.goal_min_col + t.goal_max_col) * 0.5 + 0.5;
    double my = (t.goal_min_row + t.goal_max_row) * 0.5 + 0.5;
    double sx = t.start_col + 0.5, sy = t.start_row + 0.5;
    if ((sx - mx) * nx + (sy - my) * ny < 0) {
        nx = -nx;
        ny = -ny;
    }
    return std::atan2(ny, nx);
}

// The start is the first '*' in reading order; the goal line is the box round
// every '!'. A grid without either still goes to `track` (it can be drawn).
bool find_markers(Track t, Track& track, std::string* problem, const std::string& path, std::FILE* messages) {
    auto fail = [problem](const std::string& why) {
        if (problem) *problem = why;
        return false;
    };
    // Both are rare, so each row is searched for them.
    bool have_start = false, have_goal = false;
    for (int32_t r = 0; r < t.height; ++r) {
        const uint8_t* row = &t.cells[static_cast<size_t>(r) * t.width];
        const uint8_t* end = row + t.width;
        if (!have_start) {
            if (const void* star = std::memchr(row, '*', static_cast<size_t>(t.width))) {
                have_start = true;
                t.start_col = static_cast<int32_t>(static_cast<const uint8_t*>(star) - row);
                t.start_row = r;
            }
        }
        for (const uint8_t* at = row; at < end; ++at) {
            at = static_cast<const uint8_t*>(std::memchr(at, '!', static_cast<size_t>(end - at)));
            if (!at) break;
            const int32_t c = static_cast<int32_t>(at - row);
            if (!have_goal) {
                t.goal_min_col = t.goal_max_col = c;
                t.goal_min_row = t.goal_max_row = r;
                have_goal = true;
            }
            t.goal_min_col = std::min(t.goal_min_col, c);
            t.goal_max_col = std::max(t.goal_max_col, c);
            t.goal_max_row = r;
        }
    }
    if (!have_start || !have_goal) {
        if (messages) std::fprintf(messages, "load_track(%s): missing '*' or '!'\n", path.c_str());
        // The grid itself is good: it can still be drawn.
        track = std::move(t);
        return fail(!have_start && !have_goal ? "no start marker and no goal line"
                    : !have_start             ? "no start marker"
                                              : "no goal line");
    }
    t.start_angle = start_angle_for(t);
    track = std::move(t);
    return true;
}

}  // namespace

bool track_from_cells(int32_t width, int32_t height, std::vector<uint8_t> cells, Track& track, std::string* problem) {
    if (width < 1 || height < 1 || cells.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        if (problem) *problem = "no grid";
        return false;
    }
    Track t;
    t.width = width;
    t.height = height;
    t.cells = std::move(cells);
    if (!find_markers(std::move(t), track, problem, std::string(), nullptr)) return false;
    build_road_maps(track);
    return true;
}

bool read_track_grid(const std::string& path, Track& track, std::string* problem, std::FILE* messages) {
    auto fail = [problem](const std::string& why) {
        if (problem) *problem = why;
        return false;
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail("file cannot be read");
    ByteReader in(file.get());
    int64_t w = 0, h = 0;
    if (!read_int(in, w) || !read_int(in, h) || w < 1 || h < 1) return fail("no grid size on the first line");
    if (w > kMaxTrackSide || h > kMaxTrackSide || w * h > kMaxTrackCells) {
        if (messages)
            std::fprintf(messages,
                         "load_track(%s): grid %lldx%lld is too large (at most %d cells a side, %lld cells)\n",
                         path.c_str(), static_cast<long long>(w), static_cast<long long>(h), kMaxTrackSide,
                         static_cast<long long>(kMaxTrackCells));
        return fail("grid too large");
    }

    Track t;
    t.width = static_cast<int32_t>(w);
    t.height = static_cast<int32_t>(h);
    t.cells.assign(static_cast<size_t>(w * h), 'g');
    in.get();  // the one byte after the height, normally the header's newline
    for (int32_t r = 0; r < t.height; ++r)
        if (!read_row(in, &t.cells[static_cast<size_t>(r) * t.width], t.width))
            return fail("grid ends after " + std::to_string(r) + " of " + std::to_string(t.height) + " rows");

    return find_markers(std::move(t), track, problem, messages ? path : std::string(), messages);
}

bool load_track(const std::string& path, Track& track, std::FILE* messages) {
    Track t;
    if (!read_track_grid(path, t, nullptr, messages)) return false;
    build_road_maps(t);
    track = std::move(t);
    return true;
}

Track make_default_track() {
    const double kPi = 3.14159265358979323846;
    Track t;
    t.width = 120;
    t.height = 72;
    t.cells.assign(static_cast<size_t>(t.width) * t.height, 'g');
    for (int32_t i = 0; i < t.height; ++i) {
        for (int32_t j = 0; j < t.width; ++j) {
            double y = i + 0.5 - 36, x = j + 0.5 - 60;
            double c = std::fabs(x) - 32;
            // distance from the segment (28, 36)-(92, 36)
            double d = c <= 0 ? std::fabs(y) : std::sqrt(y * y + c * c);
            uint8_t cell = 'g';
            if (d < 9 && d > 7.8) {
                cell = 'b';
            } else if (d >= 9 && d <= 22) {
                cell = '.';
            } else if (d > 22 && d < 23.2) {
                int k = static_cast<int>((std::atan2(y, x) + kPi) * 6);
                cell = (k % 2) ? 'r' : 'w';
            }
            t.cells[static_cast<size_t>(i) * t.width + j] = cell;
        }
    }
    for (int32_t r = 14; r <= 26; ++r) {
        uint8_t& cell = t.cells[static_cast<size_t>(r) * t.width + 52];
        if (cell == '.') cell = '!';
    }
    t.cells[static_cast<size_t>(20) * t.width + 40] = '*';
    t.start_col = 40;
    t.start_row = 20;
    t.start_angle = kPi;
    t.goal_min_col = t.goal_max_col = 52;
    t.goal_min_row = 14;
    t.goal_max_row = 26;
    build_road_maps(t);
    return t;
}
