#include "allow_list.hpp"

#include <array>

namespace tarvik::context {
namespace {

constexpr std::array<std::string_view, 6> kOpenerScope{
    "x-apple.systempreferences:com.apple.preference.security[?]Privacy_Microphone",
    "ms-settings:privacy-microphone",
    "mailto:*",
    "tel:*",
    "http://*",
    "https://*",
};

constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

// The shell's default set for pages (application, events, images, menus, paths, resources, tray, web views,
// windows) and the four plug-in groups granted one by one (deep links, link opener, process, updater).
constexpr std::array<std::string_view, 101> kGranted{
    "plugin:app|version", "plugin:app|name", "plugin:app|identifier", "plugin:app|shell_version",
    "plugin:app|bundle_type", "plugin:app|supports_multiple_windows", "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|new", "plugin:menu|default", "plugin:menu|get", "plugin:menu|items", "plugin:menu|append",
    "plugin:menu|prepend", "plugin:menu|insert", "plugin:menu|remove", "plugin:menu|remove_at",
    "plugin:menu|popup", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_help_menu", "plugin:menu|set_as_windows_menu", "plugin:menu|text",
    "plugin:menu|set_text", "plugin:menu|is_checked", "plugin:menu|set_checked", "plugin:menu|is_enabled",
    "plugin:menu|set_enabled", "plugin:menu|set_accelerator", "plugin:menu|set_icon",
    "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|join",
    "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute",
    "plugin:resources|close",
    "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews", "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:webview|toggle_devtools",
    "plugin:window|get_all_windows", "plugin:window|title", "plugin:window|theme", "plugin:window|scale_factor",
    "plugin:window|inner_position", "plugin:window|outer_position", "plugin:window|inner_size",
    "plugin:window|outer_size", "plugin:window|current_monitor", "plugin:window|primary_monitor",
    "plugin:window|available_monitors", "plugin:window|monitor_from_point", "plugin:window|cursor_position",
    "plugin:window|activity_name", "plugin:window|scene_identifier", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled",
    "plugin:window|is_focused", "plugin:window|is_fullscreen", "plugin:window|is_maximizable",
    "plugin:window|is_maximized", "plugin:window|is_minimizable", "plugin:window|is_minimized",
    "plugin:window|is_resizable", "plugin:window|is_visible", "plugin:window|start_dragging",
    "plugin:window|toggle_maximize",
    "plugin:deep-link|get_current",
    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
    "plugin:process|restart",
    "plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
    "plugin:updater|download_and_install",
};

bool set_matches(std::string_view set, char c) {
  for (char member : set) {
    if (member == c) return true;
  }
  return false;
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (glob_matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern.front() == '[') {
    const size_t close = pattern.find(']', 1);
    if (close != std::string_view::npos) {
      return set_matches(pattern.substr(1, close - 1), text.front()) &&
             glob_matches(pattern.substr(close + 1), text.substr(1));
    }
  }
  if (pattern.front() != '?' && pattern.front() != text.front()) return false;
  return glob_matches(pattern.substr(1), text.substr(1));
}

}  // namespace

bool opener_scope_allows(std::string_view url) {
  for (std::string_view pattern : kOpenerScope) {
    if (glob_matches(pattern, url)) return true;
  }
  return false;
}

CommandAllowList CommandAllowList::resolved() {
  CommandAllowList list;
  for (std::string_view command : kGranted) {
    list.grants_[std::string(command)].push_back(
        CommandGrant{true, {"freeze", "main", "mascot"}, command == kOpenUrl});
  }
  return list;
}

bool CommandAllowList::is_url_scoped(std::string_view command) const {
  auto found = grants_.find(command);
  if (found == grants_.end()) return false;
  for (const CommandGrant& grant : found->second) {
    if (grant.url_scoped) return true;
  }
  return false;
}

std::expected<void, std::string> CommandAllowList::check(std::string_view command, std::string_view window_label,
                                                         bool local_origin, std::string_view url) const {
  auto found = grants_.find(command);
  if (found == grants_.end()) return std::unexpected(std::string(command) + " not allowed: no grant names it");
  for (const CommandGrant& grant : found->second) {
    if (grant.local_origin_only && !local_origin) continue;
    bool window_matches = false;
    for (const std::string& pattern : grant.window_patterns) window_matches |= glob_matches(pattern, window_label);
    if (!window_matches) continue;
    if (grant.url_scoped && !opener_scope_allows(url)) {
      return std::unexpected("not allowed to open " + std::string(url) + ": outside the opener's scope");
    }
    return {};
  }
  return std::unexpected(std::string(command) + " not allowed on window " + std::string(window_label));
}

}  // namespace tarvik::context
