/*
 * Sends ordinary lines to stdout, flushed after each, and problems to stderr, adding no newline.
 */
#include "base/log_sink.h"

#include <cstdio>

LogSink stdio_log_sink() {
    LogSink sink;
    sink.out = [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    };
    sink.problem = [](const std::string& line) { std::fputs(line.c_str(), stderr); };
    return sink;
}
