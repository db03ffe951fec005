#include "desktop/recorder/capture_sink.hpp"

#include <string>
#include <type_traits>

#include "platform/log/log.hpp"

namespace tarvik::recorder {

using namespace capture;

namespace {

constexpr platform::Log log("recorder");

bool is_running(const StatusRecord& record) {
    return record.phase == SessionPhase::Live || record.phase == SessionPhase::Reconnecting;
}

}  // namespace

CaptureSink::CaptureSink(RecorderApp app, PipelineSender pipeline, std::optional<StatusReporter> reporter)
    : app_(std::move(app)), pipeline_(std::move(pipeline)), reporter_(std::move(reporter)) {}

void CaptureSink::on_event(CaptureEvent event) {
    if (reporter_) {
        update_status(*reporter_, event);
    }
    std::visit(
        [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Samples>) {
                std::lock_guard lock(pipeline_mutex_);
                // A pipeline that has ended takes no more samples; they are dropped, said once.
                const std::size_t count = e.samples.size();
                if (!pipeline_.send(PipelineMessage::of_samples(e.source, std::move(e.samples))) &&
                    !dropping_samples_) {
                    dropping_samples_ = true;
                    // At a stop this is expected; otherwise the pipeline's failure is already in the status.
                    log.info(std::string(source_text(e.source)) +
                             " samples dropped: the pipeline has ended (" + std::to_string(count) +
                             " samples, and any that follow)");
                }
            } else if constexpr (std::is_same_v<E, Reopened>) {
                emit_capture_notice(app_, "now capturing from " + e.device_name);
            } else if constexpr (std::is_same_v<E, Failed>) {
                emit_capture_notice(app_, std::string(source_text(e.source)) + " capture: " + e.text);
            }
        },
        event);
}

void CaptureSink::update_status(const StatusReporter& reporter, const CaptureEvent& event) {
    if (std::holds_alternative<Samples>(event)) {
        return;
    }
    auto record = reporter.status().lock();
    const CaptureSource source = event_source(event);
    if (const auto* failed = std::get_if<Failed>(&event)) {
        record->errors[source] = failed->text;
    } else if (std::holds_alternative<Stopped>(event)) {
        if (record->stopped) {
            return;
        }
        std::string text = source == CaptureSource::Mic ? "Lost the microphone" : "Lost the computer's sound";
        if (auto error = record->errors.find(source); error != record->errors.end()) {
            text += ": " + error->second;
            record->errors.erase(error);
        }
        const bool was_lost = record->lost.contains(source);
        record->lost[source] = std::move(text);
        if (!was_lost && is_running(*record)) {
            reporter.report(*record);
        }
    } else {  // Opened or Reopened
        record->errors.erase(source);
        const bool was_lost = record->lost.erase(source) > 0;
        if (was_lost && is_running(*record)) {
            reporter.report(*record);
        }
    }
}

}  // namespace tarvik::recorder
