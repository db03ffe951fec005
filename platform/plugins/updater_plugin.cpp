/*
 * Maps page commands to update steps that run on a detached thread per command and answer through
 * the moved resolver. The steps pass their results on in members: a check stores the offer that a
 * download needs, and a download stores the package that an install needs. Each step locks the
 * same mutex, so commands from several pages do not overlap within a step.
 */
#include "platform/plugins/updater_plugin.hpp"

#include <pthread.h>

#include <thread>

#include "platform/base/json/writer.hpp"
#include "platform/updater/restart.hpp"

namespace tarvik::platform {
namespace {

// Changes the pointer type inside the result; a set-up error passes through with its text.
Result<std::shared_ptr<Updater>> shared(Result<std::unique_ptr<Updater>> updater) {
    if (!updater) {
        return fail(std::move(updater.error()));
    }
    return std::shared_ptr<Updater>(std::move(*updater));
}

}  // namespace

UpdaterPlugin::UpdaterPlugin(Result<std::unique_ptr<Updater>> updater)
    : updater_(shared(std::move(updater))) {}

// An unknown command returns false before the resolver is moved, so the invoke is left as it came.
bool UpdaterPlugin::handle_command(std::string_view command, shell::Invoke& invoke) {
    Result<std::string> (UpdaterPlugin::*step)() = nullptr;
    bool then_install = false;
    if (command == "check") {
        step = &UpdaterPlugin::check;
    } else if (command == "download") {
        step = &UpdaterPlugin::download;
    } else if (command == "install") {
        step = &UpdaterPlugin::install;
    } else if (command == "download_and_install") {
        step = &UpdaterPlugin::download;
        then_install = true;
    } else {
        return false;
    }
    // The plug-in lives as long as the shell, which outlives every page command.
    std::thread worker([this, step, then_install, resolver = std::move(invoke.resolver)]() mutable {
        // Linux limits a thread name to 15 characters plus the terminator; this one has 10.
        pthread_setname_np(pthread_self(), "tv-updater");
        auto answer = (this->*step)();
        // Each step takes the lock itself. Holding it here across both would deadlock, as
        // std::mutex is not recursive.
        if (answer && then_install) {
            answer = install();
        }
        if (answer) {
            resolver.resolve(std::move(*answer));
        } else {
            resolver.reject(std::move(answer.error()));
        }
    });
    worker.detach();
    return true;
}

Result<std::string> UpdaterPlugin::check() {
    if (!updater_) {
        return fail(updater_.error());
    }
    std::lock_guard lock(step_);
    auto offer = (*updater_)->check();
    if (!offer) {
        return fail(std::move(offer.error()));
    }
    // A check that finds nothing clears an earlier offer, while a failed check has returned above
    // and leaves it in place.
    offer_ = *offer;
    if (!offer_) {
        return std::string("null");
    }
    json::Writer writer;
    writer.begin_object()
        .member("version", offer_->version)
        .member("currentVersion", offer_->current_version)
        .member("date", offer_->date)
        .member("body", offer_->notes)
        .end_object();
    return std::move(writer).finish();
}

Result<std::string> UpdaterPlugin::download() {
    if (!updater_) {
        return fail(updater_.error());
    }
    std::lock_guard lock(step_);
    if (!offer_) {
        return fail("no update to download: the last check found none");
    }
    // Compares versions only: with 0.1.34 kept, a second download of 0.1.34 answers at once
    // without reaching the updater.
    if (package_ && package_->version == offer_->version) {
        return std::string("null");
    }
    auto package = (*updater_)->download(*offer_);
    if (!package) {
        return fail(std::move(package.error()));
    }
    package_ = std::move(*package);
    return std::string("null");
}

Result<std::string> UpdaterPlugin::install() {
    if (!updater_) {
        return fail(updater_.error());
    }
    std::lock_guard lock(step_);
    if (!package_) {
        return fail("no update to install: none was downloaded");
    }
    // The package stays kept afterwards, so a repeated install uses it again.
    if (auto installed = (*updater_)->install(*package_); !installed) {
        return fail(std::move(installed.error()));
    }
    return std::string("null");
}

bool RestartPlugin::handle_command(std::string_view command, shell::Invoke& invoke) {
    if (command != "restart") {
        return false;
    }
    // Reads the error without a check because a successful restart does not return here.
    invoke.resolver.reject(restart_process(running_executable()).error());
    return true;
}

}  // namespace tarvik::platform
