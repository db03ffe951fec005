// Throughput of parse_server_message over a corpus of realistic frames, beside a plain Boost.JSON parse of
// the same frames (the floor any reader on that parser starts from).
#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>
#include <string>
#include <vector>

#include "transport/protocol/validation.hpp"

namespace {

// Builds 18 frames: six rounds of a tokens frame followed by an ack, then six other message types
// once each. Both benchmarks call this function, so a change to the mix moves both results, and
// figures measured on different mixes are not comparable.
std::vector<std::string> corpus() {
    std::vector<std::string> frames;
    std::string tokens = R"({"type":"tokens","tokens":[)";
    const char* words[] = {"So",       "the",    "entropy", "of",         "an",
                           "isolated", "system", "never",   "decreases,", "right?"};
    for (int i = 0; i < 10; ++i) {
        // The std::string in the chain is what makes + concatenate, since the comma before it and
        // words[i] after it are plain character pointers. Token i starts at 812000 + 240 * i and
        // ends 200 ms later, so the last one spans 814160 to 814360. Tokens 0 to 6 are final, the
        // remaining three are not.
        tokens += (i ? "," : "") + std::string(R"({"text":")") + words[i] + R"(","start_ms":)" +
                  std::to_string(812000 + i * 240) + R"(,"end_ms":)" + std::to_string(812200 + i * 240) +
                  R"(,"speaker":"spk_0","is_final":)" + (i < 7 ? "true" : "false") +
                  R"(,"segment_id":"seg-4711","role":"professor","name":"Dr. Weber"})";
    }
    tokens += "]}";
    // A live lecture is mostly tokens and acks, with the occasional card, catch-up, slide and roster message.
    for (int i = 0; i < 6; ++i) {
        frames.push_back(tokens);
        frames.push_back(R"({"type":"ack","at_ms":)" + std::to_string(812000 + i * 100) + "}");
    }
    // The card brings nested objects and arrays, fragments with and without a key, and one long
    // string in the icon, shapes that the token frames lack.
    frames.push_back(
        R"({"type":"card","trigger":"question","at_ms":812400,"concept":"Second law of thermodynamics",)"
        R"("context":"Why can entropy not decrease in an isolated system?","fragments":[{"text":"Entropy counts )"
        R"(the microstates compatible with the macrostate","anchor_ms":790000,"key":"microstates"},{"text":"Heat )"
        R"(flows from hot to cold on its own","anchor_ms":801500}],"answer":"Because the number of accessible )"
        R"(microstates only grows when nothing is exchanged with the outside.","key":"accessible microstates",)"
        R"("steps":false,"also":[{"at_ms":700000,"context":"Earlier example","answer":"The gas fills the box"}],)"
        R"("lookup":"thinking","source":{"url":"https://en.example.org/wiki/Second_law","title":"Second law",)"
        R"("icon":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAAXNSR0IArs4c6QAAAA=="}})");
    // The times agree with the window: 812000 - 512000 is 300000 ms, which is the 5 minutes of
    // window_min.
    frames.push_back(
        R"({"type":"catch_up_result","window_min":5,"from_ms":512000,"to_ms":812000,"now":{"text":"Deriving the )"
        R"(Carnot efficiency","anchor_ms":805000},"bullets":[{"text":"Defined entropy via heat over )"
        R"(temperature","anchor_ms":600000,"key":"dS = dQ/T"},{"text":"Showed the Carnot cycle on a PV )"
        R"(diagram","anchor_ms":700000}],"alerts":[{"text":"Exam question announced","anchor_ms":750000}]})");
    frames.push_back(
        R"({"type":"slides","decks":[{"id":"deck-12","title":"Thermodynamics II","module":"Physics 2","kind":"pdf",)"
        R"("pages":48,"readable":true,"source":"canvas","url":"https://canvas.example.edu/files/12","week":6,)"
        R"("lecture":11}],"picked_by":"heard"})");
    frames.push_back(
        R"({"type":"roster","roster":{"spk_0":{"role":"professor","name":"Dr. Weber"},"spk_1":{"role":"student",)"
        R"("name":null}}})");
    frames.push_back(
        R"({"type":"state","role":"source","session_id":"sess-9f2c","timeline_offset_ms":40000})");
    frames.push_back(R"({"type":"slide_now","deck_id":"deck-12","n":17,"title":"The Carnot cycle"})");
    return frames;
}

std::int64_t total_bytes(const std::vector<std::string>& frames) {
    std::int64_t bytes = 0;
    for (const auto& frame : frames) {
        bytes += static_cast<std::int64_t>(frame.size());
    }
    return bytes;
}

// The corpus is built before the timed loop, so string building does not count towards the result.
// One iteration parses the whole corpus, not one frame.
void parse_server_message_corpus(benchmark::State& state) {
    const auto frames = corpus();
    for (auto _ : state) {
        for (const auto& frame : frames) {
            auto message = tarvik::protocol::parse_server_message(frame);
            if (!message) {
                // SkipWithError does not leave the loop by itself, so the return is needed. It
                // also skips the counters below, which would otherwise describe an incomplete run.
                state.SkipWithError(message.error().c_str());
                return;
            }
            // Without this the compiler could drop work whose result is never used. The message is
            // also destroyed inside the loop, so freeing it is part of the measured time.
            benchmark::DoNotOptimize(message);
        }
    }
    // An item is one frame, so a single iteration adds 18 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
    state.SetBytesProcessed(state.iterations() * total_bytes(frames));
}
BENCHMARK(parse_server_message_corpus);

void boost_json_parse_corpus(benchmark::State& state) {
    const auto frames = corpus();
    for (auto _ : state) {
        for (const auto& frame : frames) {
            // This overload throws on malformed input, so there is no error branch as in the other
            // benchmark.
            auto value = boost::json::parse(frame);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
    state.SetBytesProcessed(state.iterations() * total_bytes(frames));
}
BENCHMARK(boost_json_parse_corpus);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
