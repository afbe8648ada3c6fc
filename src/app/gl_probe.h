// Asking the X server's GL for its renderer's name on a thread and a display
// connection of its own, while SDL comes up. Loading a CPU rasteriser is the
// longest single step before the first frame (about 75 ms); asked through SDL
// it would hold up the window, which must be made for GL or not.
#pragma once

#include <optional>
#include <string>

// Starts the question; does nothing when SDL would not use GLX on $DISPLAY
// with the usual library (another video driver or GL library asked for).
void start_gl_probe();

// What a machine without any GPU device node answers: GL there is Mesa's CPU
// rasteriser.
inline constexpr const char* kNoGpuDevice = "CPU rasteriser (no GPU device)";

// Asks now, on the calling thread, whatever the device nodes say: the name
// GL_RENDERER gives, or none when X or GL cannot answer, a server that
// refuses the question included (the process goes on either way).
std::optional<std::string> ask_gl_renderer();

// The name GL_RENDERER gives, waiting for the answer; none when the question
// was not asked or could not be answered (the caller then asks through SDL).
std::optional<std::string> gl_probe_answer();
