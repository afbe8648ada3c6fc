// Where a part of the game sends what it has to say: progress lines (one line
// per event, read by people and scripts while the game runs) and problems it
// survives. The program gives its standard output and standard error; a test
// gives strings. Lines end in their newline.
#pragma once

#include <functional>
#include <string>

struct LogSink {
    std::function<void(const std::string& line)> out;      // progress; may be empty (not said)
    std::function<void(const std::string& line)> problem;  // failures survived; may be empty

    void say(const std::string& line) const {
        if (out) out(line);
    }
    void warn(const std::string& line) const {
        if (problem) problem(line);
    }
};

// Standard output, flushed at every line, and standard error.
LogSink stdio_log_sink();
