/*
 * Decides which plug-in commands a page may call. `resolved` turns a fixed table of names into a
 * map from command to grants, and `check` looks a command up there and tests origin, window label
 * and, for the link opener, the URL. A name outside the table is refused, so a new command stays
 * closed to pages until it is added.
 */
#include "desktop/context/allow_list.hpp"

#include <algorithm>
#include <array>

#include "platform/opener/link_opener.hpp"

namespace tarvik::context {
namespace {

// Has to match its entry in the table letter for letter. If the two drift apart, no grant is
// marked as URL scoped and `check` no longer looks at the URL.
constexpr std::string_view kOpenUrl = "opener.open_url";

// The shell's default set for pages (application, events, images, menus, paths, resources, tray, web views,
// windows) and the four plug-in groups granted one by one (deep links, link opener, process, updater).
constexpr std::array<std::string_view, 101> kGranted{
    "app.version",
    "app.name",
    "app.identifier",
    "app.shell_version",
    "app.bundle_type",
    "app.supports_multiple_windows",
    "app.register_listener",
    "app.remove_listener",
    "event.emit",
    "event.emit_to",
    "event.listen",
    "event.unlisten",
    "image.from_bytes",
    "image.from_path",
    "image.new",
    "image.rgba",
    "image.size",
    "menu.new",
    "menu.default",
    "menu.get",
    "menu.items",
    "menu.append",
    "menu.prepend",
    "menu.insert",
    "menu.remove",
    "menu.remove_at",
    "menu.popup",
    "menu.set_as_app_menu",
    "menu.set_as_window_menu",
    "menu.set_as_help_menu",
    "menu.set_as_windows_menu",
    "menu.text",
    "menu.set_text",
    "menu.is_checked",
    "menu.set_checked",
    "menu.is_enabled",
    "menu.set_enabled",
    "menu.set_accelerator",
    "menu.set_icon",
    "path.resolve_directory",
    "path.resolve",
    "path.normalize",
    "path.join",
    "path.dirname",
    "path.extname",
    "path.basename",
    "path.is_absolute",
    "resources.close",
    "tray.new",
    "tray.get_by_id",
    "tray.remove_by_id",
    "tray.set_icon",
    "tray.set_icon_as_template",
    "tray.set_icon_with_as_template",
    "tray.set_menu",
    "tray.set_show_menu_on_left_click",
    "tray.set_temp_dir_path",
    "tray.set_title",
    "tray.set_tooltip",
    "tray.set_visible",
    "webview.get_all_webviews",
    "webview.webview_position",
    "webview.webview_size",
    "webview.toggle_devtools",
    "window.get_all_windows",
    "window.title",
    "window.theme",
    "window.scale_factor",
    "window.inner_position",
    "window.outer_position",
    "window.inner_size",
    "window.outer_size",
    "window.current_monitor",
    "window.primary_monitor",
    "window.available_monitors",
    "window.monitor_from_point",
    "window.cursor_position",
    "window.activity_name",
    "window.scene_identifier",
    "window.is_always_on_top",
    "window.is_closable",
    "window.is_decorated",
    "window.is_enabled",
    "window.is_focused",
    "window.is_fullscreen",
    "window.is_maximizable",
    "window.is_maximized",
    "window.is_minimizable",
    "window.is_minimized",
    "window.is_resizable",
    "window.is_visible",
    "window.start_dragging",
    "window.toggle_maximize",
    "deep-link.get_current",
    "opener.open_url",
    "opener.reveal_item_in_dir",
    "process.restart",
    "updater.check",
    "updater.download",
    "updater.install",
    "updater.download_and_install",
};

}  // namespace

CommandAllowList CommandAllowList::resolved() {
    CommandAllowList list;
    // The array size is fixed at 101: more names do not compile, and fewer would leave empty names
    // that end up in the map too. A name listed twice gets two grants under one map key, so
    // `size()` would drop to 100.
    for (std::string_view command : kGranted) {
        // The last field is true for the link opener alone, so the other commands ignore the URL
        // passed to `check`.
        list.grants_[std::string(command)].push_back(
            CommandGrant{true, {"freeze", "main", "mascot"}, command == kOpenUrl});
    }
    return list;
}

// An unknown command answers false here, which does not mean that it may be called; `check`
// decides that.
bool CommandAllowList::is_url_scoped(std::string_view command) const {
    auto found = grants_.find(command);
    if (found == grants_.end()) {
        return false;
    }
    for (const CommandGrant& grant : found->second) {
        if (grant.url_scoped) {
            return true;
        }
    }
    return false;
}

Result<void> CommandAllowList::check(std::string_view command, std::string_view window_label,
                                     bool local_origin, std::string_view url) const {
    // The match is exact and case-sensitive, and there are no wildcards.
    auto found = grants_.find(command);
    if (found == grants_.end()) {
        return std::unexpected(std::string(command) + " not allowed: no grant names it");
    }
    // The first grant that fits both origin and window decides. A grant that does not fit is
    // skipped, since a later one may still apply.
    for (const CommandGrant& grant : found->second) {
        if (grant.local_origin_only && !local_origin) {
            continue;
        }
        if (std::ranges::find(grant.window_labels, window_label) == grant.window_labels.end()) {
            continue;
        }
        // A URL outside the scope ends the search with an error at once; later grants are not
        // tried.
        if (grant.url_scoped && !platform::opener_scope_allows(url)) {
            return std::unexpected("not allowed to open " + std::string(url) +
                                   ": outside the opener's scope");
        }
        return {};
    }
    // A wrong origin ends here as well: "window.title" from "main" with a remote origin gives
    // "window.title not allowed on window main", although the label itself is granted.
    return std::unexpected(std::string(command) + " not allowed on window " + std::string(window_label));
}

}  // namespace tarvik::context
