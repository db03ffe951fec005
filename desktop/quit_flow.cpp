#include "desktop/quit_flow.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <thread>

#include "desktop/commands/main_window.hpp"
#include "desktop/recorder/capture_commands.hpp"
#include "platform/base/thread/named_thread.hpp"
#include "platform/log/log.hpp"
#include "platform/shell/gtk/gtk_shell.hpp"

namespace tarvik::desktop {
namespace {

const platform::Log log("quit");

// A session that has not ended by then has lost its service; the quit goes on without it.
constexpr std::chrono::seconds kLectureEndBound{20};

enum Response { kKeepRecording = 1, kStopAndQuit = 2 };

}  // namespace

QuitFlow::QuitFlow(shell::App& app, std::shared_ptr<recorder::RecorderApp> lectures, std::string product_name)
    : app_(app), lectures_(std::move(lectures)), product_name_(std::move(product_name)) {}

void QuitFlow::request() {
    if (quitting_) {
        return;
    }
    if (question_ != nullptr) {
        gtk_window_present(GTK_WINDOW(question_));
        return;
    }
    if (recorder::lecture_running(*lectures_)) {
        ask();
        return;
    }
    quit_when_lectures_over();  // a lecture that is already stopping still finishes
}

void QuitFlow::bind_quit_key() {
    auto main = app_.window(commands::kMainWindow);
    if (!main) {
        log.warning("no main window for the quit key");
        return;
    }
    GtkAccelGroup* keys = gtk_accel_group_new();
    auto* self = new std::weak_ptr<QuitFlow>(weak_from_this());
    GClosure* closure = g_cclosure_new(
        G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
            if (auto flow = static_cast<std::weak_ptr<QuitFlow>*>(data)->lock()) {
                flow->request();
            }
            return TRUE;
        }),
        self, +[](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<QuitFlow>*>(data); });
    gtk_accel_group_connect(keys, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0), closure);
    gtk_window_add_accel_group(shell::native_window(*main), keys);
    g_object_unref(keys);
}

void QuitFlow::ask() {
    // Over the main window while it shows, otherwise on its own above the other windows.
    GtkWindow* parent = nullptr;
    if (auto main = app_.window(commands::kMainWindow)) {
        GtkWindow* main_window = shell::native_window(*main);
        if (gtk_widget_get_visible(GTK_WIDGET(main_window))) {
            parent = main_window;
        }
    }
    question_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                       GTK_BUTTONS_NONE, "A lecture is recording");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(question_),
        "Quitting %s stops the lecture first. Everything recorded until then is kept.",
        product_name_.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(question_), "_Keep Recording", kKeepRecording, "_Stop and Quit",
                           kStopAndQuit, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(question_), kKeepRecording);
    gtk_window_set_title(GTK_WINDOW(question_), ("Quit " + product_name_ + "?").c_str());
    gtk_window_set_keep_above(GTK_WINDOW(question_), TRUE);
    if (parent == nullptr) {
        gtk_window_set_position(GTK_WINDOW(question_), GTK_WIN_POS_CENTER);
    }
    auto* self = new std::weak_ptr<QuitFlow>(weak_from_this());
    g_signal_connect_data(
        question_, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
            if (auto flow = static_cast<std::weak_ptr<QuitFlow>*>(data)->lock()) {
                flow->answer(response);
            }
        }),
        self, +[](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<QuitFlow>*>(data); },
        GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(question_));
}

void QuitFlow::answer(int response) {
    gtk_widget_destroy(std::exchange(question_, nullptr));
    if (response != kStopAndQuit) {
        return;  // kept recording: Escape, the close button or "Keep Recording"
    }
    // The lecture may have ended while the question was open; the stop then has nothing to do.
    if (auto stopped = recorder::capture_stop(*lectures_); !stopped) {
        log.warning("the lecture could not be stopped before quitting: " + stopped.error());
    }
    quit_when_lectures_over();
}

void QuitFlow::quit_when_lectures_over() {
    quitting_ = true;
    auto waiter = platform::start_named_thread("tv-quit", [&app = app_, lectures = lectures_] {
        if (!recorder::wait_for_lectures_over(*lectures, kLectureEndBound)) {
            log.warning("quitting before the lecture's session ended");
        }
        app.quit();
    });
    if (!waiter) {
        log.warning("quitting without waiting for the lecture: " + waiter.error());
        app_.quit();
        return;
    }
    waiter->detach();
}

}  // namespace tarvik::desktop
