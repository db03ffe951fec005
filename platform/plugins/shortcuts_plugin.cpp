/*
 * Puts an X11 shortcut service behind the plug-in. Set-up stores either the service or the reason
 * there is none, and a registration without a service returns that stored text.
 */
#include "platform/plugins/shortcuts_plugin.hpp"

#include "platform/shortcuts/global_shortcuts_x11.hpp"

namespace tarvik::platform {

Result<void> GlobalShortcutsPlugin::setup(shell::App&) {
    auto service = make_x11_global_shortcuts([this](const KeyChord& chord, ShortcutState state) {
        if (handler_) {
            handler_(chord, state);
        }
    });
    if (service) {
        service_ = std::move(*service);
    } else {
        unavailable_ = std::move(service.error());
    }
    // Succeeds without a service too, so a failed connection surfaces at the first registration
    // and not as a start-up failure.
    return {};
}

Result<void> GlobalShortcutsPlugin::register_chord(const KeyChord& chord) {
    if (!service_) {
        return std::unexpected(unavailable_);
    }
    return service_->register_chord(chord);
}

void GlobalShortcutsPlugin::unregister_chord(const KeyChord& chord) {
    if (service_) {
        service_->unregister_chord(chord);
    }
}

bool GlobalShortcutsPlugin::is_registered(const KeyChord& chord) {
    return service_ && service_->is_registered(chord);
}

}  // namespace tarvik::platform
