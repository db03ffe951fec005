#include "platform/plugins/link_opener_plugin.hpp"

#include "platform/base/json/reader.hpp"

namespace tarvik::platform {
namespace {

// A primary-button click (neither Meta nor Alt, not yet handled) on a link meant for a new window (target
// "_blank", or Ctrl or Shift held) to an http, https, mailto or tel address goes to the link opener instead
// of being followed. No other page script takes such links, so every one passes the opener's scope check.
constexpr const char* kLinkClickScript = R"js(
window.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
  if (!link || !link.href) return;
  if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  const url = new URL(link.href, location.href);
  if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
  event.preventDefault();
  window.webkit.messageHandlers.tarvik
    .postMessage({ cmd: "opener.open_url", args: { url: url.href }, key: window.__TARVIK__.key })
    .catch(() => {});
});
)js";

}  // namespace

std::vector<std::string> LinkOpenerPlugin::page_scripts() const {
    return {kLinkClickScript};
}

bool LinkOpenerPlugin::handle_command(std::string_view command, shell::Invoke& invoke) {
    if (command != "open_url") {
        return false;
    }
    auto args = json::read(invoke.args_json);
    const std::string* url = nullptr;
    if (args && args->is<json::Object>()) {
        for (const json::Member& member : *args->get_if<json::Object>()) {
            if (member.key == "url") {
                url = member.value.get_if<std::string>();
            }
        }
    }
    if (url == nullptr) {
        invoke.resolver.reject("opener.open_url needs the address in `url`");
        return true;
    }
    if (auto opened = opener_->open_url(*url); opened) {
        invoke.resolver.resolve("null");
    } else {
        invoke.resolver.reject(std::move(opened.error()));
    }
    return true;
}

}  // namespace tarvik::platform
