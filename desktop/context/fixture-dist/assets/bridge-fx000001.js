// Stand-in for the web UI, used when the real one is not built: enough of the bridge to call commands and keep
// the events the native side sends.
export function invoke(cmd, args = {}) {
  return window.webkit.messageHandlers.tarvik.postMessage({ cmd, args, key: window.__TARVIK__.key });
}

export const received = [];
window.__tarvik_event = (name, payload) => {
  received.push({ name, payload });
  window.dispatchEvent(new CustomEvent("tarvik-event", { detail: { name, payload } }));
};
