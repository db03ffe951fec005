#pragma once
// How the program's web processes collect their JavaScript garbage. Through a lecture the pages get a steady
// stream of small messages; with JavaScriptCore's own pacing the shared web process's heap swings between its
// live size (about 14 MiB) and four times that, since young collections leave old garbage to full collections
// that hardly ever come. A full collection after every 8 MiB allocated keeps it near its live size, at pauses
// few enough to keep the frames at 60 fps.

namespace tarvik::webview {

// The JavaScriptCore options that pace collections, as environment variables a web process reads at its
// start.
inline constexpr const char* kGenerationalOption = "JSC_useGenerationalGC";
inline constexpr const char* kCollectEveryOption = "JSC_gcMaxHeapSize";
inline constexpr const char* kCollectEveryBytes = "8388608";

// Puts the pacing into this process's environment for the web processes it starts from now on; a value
// already set there (by a benchmark or a developer) is kept.
void pace_web_process_collections();

}  // namespace tarvik::webview
