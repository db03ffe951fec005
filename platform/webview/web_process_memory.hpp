#pragma once
// How the program's web processes use memory, through settings they read from the environment at their start.
// Programs the student opens from this one (a browser for a link) are started without them.
//
// How they collect their JavaScript garbage. Through a lecture the pages get a steady stream of small
// messages; with JavaScriptCore's own pacing the shared web process's heap swings between its live size
// (about 14 MiB) and four times that, since young collections leave old garbage to full collections that
// hardly ever come. A full collection after every 8 MiB allocated keeps it near its live size, at pauses few
// enough to keep the frames at 60 fps.

#include <string>
#include <vector>

namespace tarvik::webview {

// Puts name=value into this process's environment for the web processes it starts from now on, unless the
// name is set there already (by a benchmark or a developer), whose value is kept.
void set_for_web_processes(const char* name, const char* value);

// The names set_for_web_processes put into the environment, for starting other programs without them.
std::vector<std::string> variables_set_for_web_processes();

// The JavaScriptCore options that pace collections, as environment variables a web process reads at its
// start.
inline constexpr const char* kGenerationalOption = "JSC_useGenerationalGC";
inline constexpr const char* kCollectEveryOption = "JSC_gcMaxHeapSize";
inline constexpr const char* kCollectEveryBytes = "8388608";

// glibc serves a buffer of at least this size with pages of its own, which go back to the system when it is
// freed. Its default bound rises to the largest buffer freed so far, after which the buffers a transparent
// view is painted and composited with on the CPU stay in those threads' arenas once freed (about 20 MiB for
// the mascot panel). Helpers started later inherit the bound as well.
inline constexpr const char* kOwnPagesOption = "MALLOC_MMAP_THRESHOLD_";
inline constexpr const char* kOwnPagesBytes = "65536";

// Puts the pacing into this process's environment for the web processes it starts from now on.
void pace_web_process_collections();

// Puts the bound above into this process's environment for the web processes it starts from now on; this
// process's own allocator read its settings at its start and keeps them.
void return_web_process_buffers();

}  // namespace tarvik::webview
