#pragma once
// Quitting the program. With no lecture the main loop ends at once; during one the student is asked first,
// and a confirmed quit stops the lecture the ordinary way and ends the loop once its session is over, so the
// last audio and the stop reach the service. The keys are Ctrl+Q in the main window.

#include <memory>
#include <string>

#include "desktop/recorder/recorder_app.hpp"
#include "platform/shell/app.hpp"

using GtkWidget = struct _GtkWidget;

namespace tarvik::desktop {

class QuitFlow : public std::enable_shared_from_this<QuitFlow> {
  public:
    // `app` lives as long as the process.
    QuitFlow(shell::App& app, std::shared_ptr<recorder::RecorderApp> lectures, std::string product_name);

    // Main thread. A request while the question is open brings it forward; one while quitting does nothing.
    void request();

    // Binds Ctrl+Q in the main window to request(). Main thread, once the main window exists.
    void bind_quit_key();

  private:
    void ask();
    void answer(int response);
    // Ends the loop once every lecture's session is over, waiting off the main thread.
    void quit_when_lectures_over();

    shell::App& app_;
    std::shared_ptr<recorder::RecorderApp> lectures_;
    std::string product_name_;
    GtkWidget* question_ = nullptr;  // main thread only
    bool quitting_ = false;          // main thread only
};

}  // namespace tarvik::desktop
