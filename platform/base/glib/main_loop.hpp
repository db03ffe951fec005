#pragma once
// Posting work to the GLib main loop (the default main context, which runs every GTK call). Any thread may
// post; the task runs once on the main loop's thread, and is dropped unrun if the loop ends first.

#include <glib.h>

#include <chrono>
#include <functional>
#include <utility>

namespace tarvik::platform {

namespace main_loop_detail {

inline gboolean run_once(gpointer task) {
    (*static_cast<std::function<void()>*>(task))();
    return G_SOURCE_REMOVE;
}

inline void free_task(gpointer task) {
    delete static_cast<std::function<void()>*>(task);
}

}  // namespace main_loop_detail

// Runs `task` at the main loop's next idle turn, after the work of higher priority.
inline void post_to_main_loop(std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, main_loop_detail::run_once,
                    new std::function<void()>(std::move(task)), main_loop_detail::free_task);
}

// Runs `task` on the main loop once `delay` has passed.
inline void post_to_main_loop_after(std::chrono::milliseconds delay, std::function<void()> task) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), main_loop_detail::run_once,
                       new std::function<void()>(std::move(task)), main_loop_detail::free_task);
}

}  // namespace tarvik::platform
