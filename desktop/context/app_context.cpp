/*
 * Builds the AppContext the program starts from: identity, main window, content security policy,
 * plug-in settings, icon, allow list and assets. `build_context` fills it in on the calling
 * thread. `build_context_on_thread` does the same on a thread with a larger stack, waits for it,
 * and turns a failed start or an exception into an error Result.
 */
#include "desktop/context/app_context.hpp"

#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tarvik::context {
namespace {

// The error text for a failed thread start names this size as 8MiB, so change both together.
constexpr size_t kContextStackBytes = size_t{8} * 1024 * 1024;

// The back end's hosts; a development build's pages talk to the development server on this machine instead.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; "
    "connect-src 'self' http://localhost:* ws://localhost:* http://127.0.0.1:* ws://127.0.0.1:* "
    "https://api.tarvik.app wss://api.tarvik.app https://session.tarvik.app wss://session.tarvik.app "
    "https://*.backend.tarvik.app; "
    "img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; "
    "font-src 'self'";

constexpr const char* kUpdaterConfig =
    R"({"endpoints":["https://files.backend.tarvik.app/storage/v1/object/public/downloads/latest.json"],)"
    R"("pubkey":"dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNUQ3MzBCRjJCREI3RDIxMwpSV1FUMHJlOThndHpYUVY4enlEcy9ERmtKZ1krZ2RZdHBjd1JLSFdYMFVFT1lBWlcwUW8wTVc0dAo="})";

// A rounded square in the product's blue with a lighter ring: the default window icon.
std::vector<std::uint8_t> make_icon() {
    std::vector<std::uint8_t> pixels(size_t{kIconSide} * kIconSide * 4);
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            // The shape is drawn around the centre 15.5 of a 32-pixel side. dx and dy measure how
            // far a pixel lies beyond the flat part, which reaches 9.5 from the centre. Pixel (0,
            // 15) gives dx 6 and dy 0, so corner is 6 and it is inside; pixel (0, 0) gives 6 and
            // 6, about 8.5, and becomes transparent.
            const double dx = std::max(std::abs(x - 15.5) - 9.5, 0.0);
            const double dy = std::max(std::abs(y - 15.5) - 9.5, 0.0);
            const double corner = std::sqrt(dx * dx + dy * dy);
            const double ring = std::hypot(x - 15.5, y - 15.5);
            std::uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kIconSide + static_cast<size_t>(x)) * 4];
            const bool inside = corner <= 6.0;
            // The ring covers distances between 6 and 9 from the centre: pixel (23, 15) lies about
            // 7.5 away and is light.
            const bool light = ring > 6.0 && ring < 9.0;
            pixel[0] = light ? 0xd6 : 0x1f;
            pixel[1] = light ? 0xea : 0x6f;
            pixel[2] = light ? 0xff : 0xd1;
            pixel[3] = inside ? 0xff : 0x00;
        }
    }
    return pixels;
}

shell::WindowOptions main_window(const std::string& title) {
    shell::WindowOptions main;
    main.label = "main";
    main.page = "index.html";
    main.title = title;
    main.inner_size = {1100, 720};
    main.min_inner_size = shell::Size{820, 560};
    main.visible = false;  // the page shows it through main_show once it knows the student's state
    return main;
}

struct ContextJob {
    std::optional<AssetTable> assets;
    std::optional<AppContext> result;
};

// An exception leaves the result empty; the caller reports it.
void* context_thread_entry(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    // An exception that left a thread's entry function would end the whole program, so it stops
    // here.
    try {
        job->result = build_context(std::move(job->assets.value()));
    } catch (...) {
        job->result.reset();
    }
    return nullptr;
}

}  // namespace

AppContext build_context(AssetTable assets) {
    AppContext context;
    // The version text comes from the build's project version (CMakeLists.txt), by way of
    // program_version.cpp.
    SemanticVersion semantic;
    // Reads the leading numbers only: "1.4.2-beta" gives 1, 4 and 2, while the identity keeps the
    // full text. A part that cannot be read leaves its field as it was.
    std::sscanf(kProgramVersion, "%u.%u.%u", &semantic.major, &semantic.minor, &semantic.patch);
    context.identity = {"Tarvik", kProgramVersion, semantic, "app.tarvik.desktop"};
    // Takes the title from the identity, which therefore has to be filled in first.
    context.windows.push_back(main_window(context.identity.product_name));
    context.content_security_policy = kContentSecurityPolicy;
    context.plugin_config["deep-link"] = R"({"desktop":{"schemes":["tarvik"]}})";
    context.plugin_config["updater"] = kUpdaterConfig;
    context.package = {"Tarvik", kProgramVersion, "Tarvik desktop shell", "tarvik-desktop"};
    context.icon_rgba = make_icon();
    context.allow_list = CommandAllowList::resolved();
    // Copies of the context share this one read-only table.
    context.assets = std::make_shared<const AssetTable>(std::move(assets));
    return context;
}

Result<AppContext> build_context_on_thread(AssetTable assets) {
    // The thread works on this local through a raw pointer, so the result may be read only after
    // the join.
    ContextJob job{std::move(assets), std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextStackBytes);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, context_thread_entry, &job);
    pthread_attr_destroy(&attributes);
    // pthread calls return the error number and do not set errno, hence strerror on the return
    // value.
    if (started != 0) {
        return std::unexpected(std::string("unable to create thread with 8MiB stack: ") +
                               std::strerror(started));
    }
    // Linux limits thread names to 15 characters; a longer one would be refused and the thread
    // would keep its old name.
    pthread_setname_np(thread, "tv-context");
    if (const int joined = pthread_join(thread, nullptr); joined != 0) {
        return std::unexpected(std::string("failed to join the context thread: ") + std::strerror(joined));
    }
    if (!job.result) {
        return std::unexpected("the generated context panicked during its creation");
    }
    // A member of a local is not moved on return by itself; without std::move the whole context
    // would be copied.
    return std::move(*job.result);
}

}  // namespace tarvik::context
