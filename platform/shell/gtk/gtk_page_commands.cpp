// What pages send and receive: the bootstrap script with the launch key, IPC messages from pages (checked,
// decoded and routed), and events delivered to them.
#include "platform/shell/gtk/gtk_app.hpp"
#include "platform/shell/page_log.hpp"

#include <sys/random.h>

#include "platform/base/json/reader.hpp"

namespace tarvik::shell::gtk {

namespace {

// Calls the page's event function with the event name and the payload as arguments; the payload travels as
// JSON text and is parsed in the page, so no native text ever becomes script source.
constexpr const char* kEventCall =
    "if (typeof window.__tarvik_event === 'function') window.__tarvik_event(name, JSON.parse(payload));";

// WebKit leaves a message it cannot copy out of the page undelivered and its promise unsettled (a function
// member, nesting too deep to copy); the page's post first tries the same copy and rejects when that fails.
constexpr const char* kPostGuard = R"((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tarvik;
  if (!handler) return;
  const prototype = Object.getPrototypeOf(handler);
  const post = prototype.postMessage;
  Object.defineProperty(prototype, 'postMessage', {configurable: false, writable: false, value: function (message) {
    const reason = (failure) => failure instanceof Error ? failure.message : String(failure);
    try {
      structuredClone(message);
    } catch (failure) {
      return Promise.reject(new Error('an IPC message that cannot be copied to the program: ' + reason(failure)));
    }
    // The copy keeps what JSON cannot hold (a BigInt) and the program would see such a member as absent.
    try {
      JSON.stringify(message !== null && typeof message === 'object' ? message.args : undefined);
    } catch (failure) {
      return Promise.reject(new Error('the arguments of an IPC command cannot be written as JSON: ' +
        reason(failure)));
    }
    return post.call(this, message);
  }});
})();)";

// Every page's uncaught exceptions and unhandled rejections go to the program's log over the channel, from
// before the page's own scripts run. Only the error's kind, message and script position are sent.
constexpr const char* kPageErrors = R"((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tarvik;
  const key = window.__TARVIK__ && window.__TARVIK__.key;
  if (!handler || !key) return;
  const send = (text) => {
    // A report that cannot be sent has nowhere else to go.
    try { handler.postMessage({key, log: text}).catch(() => undefined); } catch (_) {}
  };
  const described = (value) => value instanceof Error ? value.name + ': ' + value.message : 'a ' + typeof value;
  window.addEventListener('error', (event) => {
    // A script the page evaluated itself has no file; the program's own scripts are named by their path.
    const file = typeof event.filename === 'string' ? event.filename.replace(/^[a-z-]+:\/\/[^/]*/, '') : '';
    const where = file.startsWith('/') ? ' at ' + file + ':' + event.lineno : '';
    // An error event without an error object (a ResizeObserver loop, say) is named by its message.
    const error = event.error instanceof Error || !event.message ? described(event.error) : event.message;
    send('uncaught exception: ' + error + where);
  });
  window.addEventListener('unhandledrejection', (event) => send('unhandled rejection: ' + described(event.reason)));
})();)";

}  // namespace

std::string random_launch_key() {
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        }
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        key += hex[byte >> 4];
        key += hex[byte & 15];
    }
    return key;
}

// Window labels and launch keys go into the bootstrap script, so they must be plain identifiers.
bool is_plain_identifier(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!g_ascii_isalnum(c) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

// A string member of a page's message, whole: embedded NUL characters are kept so that callers can refuse
// them. The string is taken as JSON text, since WebKit's conversion to UTF-8 stops at a lone UTF-16 surrogate
// and would hand over only the part before it; a string holding one is refused as not Unicode.
std::expected<std::string, StringMemberFault> string_property(JSCValue* message, const char* name) {
    JSCValue* value = jsc_value_object_get_property(message, name);
    std::expected<std::string, StringMemberFault> text = std::unexpected(StringMemberFault::not_a_string);
    if (jsc_value_is_string(value)) {
        GString_ quoted(jsc_value_to_json(value, 0));
        auto read = quoted ? json::read(quoted.get()) : std::unexpected(std::string("not JSON"));
        if (read && read->is<std::string>()) {
            text = std::move(*read->get_if<std::string>());
        } else {
            text = std::unexpected(StringMemberFault::not_unicode);
        }
    }
    g_object_unref(value);
    return text;
}

// The `args` member of a page's message as JSON text ("{}" when absent). A value JSON cannot write (one that
// refers to itself, a BigInt, a throwing toJSON) is refused; the exception it raised is cleared.
std::expected<std::string, const char*> args_property_json(JSCValue* message) {
    JSCValue* args = jsc_value_object_get_property(message, "args");
    std::expected<std::string, const char*> json = "{}";
    const bool absent = jsc_value_is_undefined(args) || jsc_value_is_null(args);
    const bool object =
        jsc_value_is_object(args) && !jsc_value_is_array(args) && !jsc_value_is_function(args);
    if (object) {
        GString_ written(jsc_value_to_json(args, 0));
        if (written) {
            json = written.get();
        } else {
            jsc_context_clear_exception(jsc_value_get_context(args));
            json = std::unexpected("the arguments of an IPC command cannot be written as JSON");
        }
    } else if (!absent) {
        json = std::unexpected("the arguments of an IPC command are an object");
    }
    g_object_unref(args);
    return json;
}

std::string GtkApp::bootstrap_script(const std::string& label) const {
    return "Object.defineProperty(window, '__TARVIK__', {value: Object.freeze({key: '" + launch_key_ +
           "', label: '" + label + "'}), writable: false, configurable: false});" + kPostGuard + kPageErrors;
}

void GtkApp::deliver_event(GtkShellWindow& target, const std::string& event, const std::string& payload) {
    if (target.view == nullptr || !listeners_.listens(target.label(), event)) {
        return;
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(target.view, kEventCall, -1,
                                                   g_variant_builder_end(&arguments), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
}

gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer data) {
    auto* bound = static_cast<WindowBinding*>(data);
    bound->app->handle_message(*bound->window, message, reply);
    return TRUE;
}

void GtkApp::handle_message(GtkShellWindow& source, JSCValue* message, WebKitScriptMessageReply* reply) {
    auto refuse = [reply](const char* text) {
        webkit_script_message_reply_return_error_message(reply, text);
    };
    const bool local_origin = source.view != nullptr && is_asset_origin(webkit_web_view_get_uri(source.view));
    if (!local_origin) {
        return refuse("IPC is open only to the program's own pages");
    }
    if (!jsc_value_is_object(message)) {
        return refuse("an IPC message is an object {cmd, args, key}");
    }
    auto key = string_property(message, "key");
    if (!key || *key != launch_key_) {
        return refuse("IPC key refused");
    }
    if (auto report = string_property(message, "log")) {
        log_page_report(source.label(), string_property(message, "level").value_or(""), *report);
        JSCValue* done = jsc_value_new_null(jsc_value_get_context(message));
        webkit_script_message_reply_return_value(reply, done);
        g_object_unref(done);
        return;
    }
    auto command = string_property(message, "cmd");
    if (!command) {
        return refuse(command.error() == StringMemberFault::not_unicode
                          ? "an IPC command name holds a lone UTF-16 surrogate"
                          : "an IPC message names its command in cmd");
    }
    if (command->find('\0') != std::string::npos) {
        return refuse("an IPC command name holds no NUL character");
    }
    auto args_json = args_property_json(message);
    if (!args_json) {
        return refuse(args_json.error());
    }

    JSCContext* context = jsc_value_get_context(message);
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    Resolver resolver([this, context, reply](Answer answer) {
        // After the main loop has ended no page is left to answer.
        (void)run_on_main([context, reply, answer = std::move(answer)] {
            if (const auto* resolved = std::get_if<Resolved>(&answer)) {
                JSCValue* value = jsc_value_new_from_json(context, resolved->json.c_str());
                if (value != nullptr) {
                    webkit_script_message_reply_return_value(reply, value);
                    g_object_unref(value);
                } else {
                    webkit_script_message_reply_return_error_message(reply,
                                                                     "the command's answer is not JSON");
                }
            } else {
                webkit_script_message_reply_return_error_message(reply,
                                                                 std::get<Rejected>(answer).text.c_str());
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    });
    router_.route(Invoke{std::move(*command), std::move(*args_json), source.label(), std::move(resolver),
                         local_origin});
}

}  // namespace tarvik::shell::gtk
