// Soak: ten minutes of lecture audio, fed at twenty times real time, through a session that the stand-in
// drops or closes thirty times at random. The stand-in's record must hold every 20 ms packet at least once
// (exactly once after de-duplication by its time), and every request must be confirmed, answered, or sent
// again on a later connection.
#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include "transport/client/testing/session_harness.hpp"
#include "transport/client/testing/stand_in_process.hpp"

namespace tarvik::transport::testing {
namespace {

namespace json = boost::json;
using Clock = std::chrono::steady_clock;

// 600,000 ms in chunks of 100 ms makes 6,000 chunks, each due 5 ms after the one before, so
// feeding takes about 30 s.
constexpr std::uint64_t lecture_ms = 10 * 60 * 1000;
constexpr std::uint64_t chunk_ms = 100;
constexpr int speed_up = 20;
// Must equal the timelineOffsetMs written into each scripted connection below, or every packet
// counts as mismatched.
constexpr std::int64_t timeline_offset_ms = 7000;
// The count in the randomFaults script repeats this number; change both together, as the test
// expects exactly this many drops.
constexpr int faults = 30;
constexpr std::uint64_t request_every_chunks = 50;
constexpr std::uint64_t speech_toggle_chunks = 30;

TEST(SessionSoak, EveryPacketAndRequestSurvivesThirtyDrops) {
    // The process id in the path keeps runs in parallel from sharing a record directory.
    StandInProcess stand_in(std::filesystem::temp_directory_path() /
                            ("tarvik-session-soak-" + std::to_string(::getpid())));
    const std::string id = "test-soak";
    // Acks every half second leave audio to replay at each drop; every third connection withholds its
    // pongs, so the requests written there must go out again.
    std::string connections_script;
    // One entry more than there are faults: 30 connections are broken and the 31st carries the
    // session to its end. Pongs are withheld on connections 1, 4, 7 and so on up to 28.
    for (int connection = 0; connection <= faults; ++connection) {
        connections_script += std::string(connection == 0 ? "" : ",") +
                              R"({"timelineOffsetMs":7000,"ackEveryPackets":25,"pongs":")" +
                              (connection % 3 == 1 ? "withheld" : "echo") + "\"}";
    }
    stand_in.set_script(id, R"({"payloadTimes":true,
        "randomFaults":{"seed":20261217,"count":30,"minPackets":100,"maxPackets":800},
        "connections":[)" + connections_script +
                                "]}");
    auto config = short_timings(stand_in.session_url(id));
    config.stop_grace = 5s;
    const auto capture_clock = config.capture_clock;
    SessionHarness session(config);

    const auto started = Clock::now();
    std::set<std::string> requests_sent;
    bool speaking = false;
    for (std::uint64_t chunk = 0; chunk * chunk_ms < lecture_ms; ++chunk) {
        const std::uint64_t start_ms = chunk * chunk_ms;
        // Each chunk is timed from the common start, so a late wake-up does not add up over the
        // run. Chunk 200 starts at 20,000 ms of audio and is due 1,000 ms after the start.
        std::this_thread::sleep_until(started + std::chrono::milliseconds(start_ms / speed_up));
        if (chunk % speech_toggle_chunks == 0 && chunk > 0) {
            speaking = !speaking;
            session.send(speaking ? speech_start(start_ms) : speech_end(start_ms));
        }
        session.send(audio_chunk(start_ms, 60));
        // The capture clock moves to the end of the chunk just handed over, for example to 100
        // after the chunk that starts at 0.
        capture_clock->store(start_ms + chunk_ms, std::memory_order_relaxed);
        // Chunks 25, 75, 125 and so on up to 5975 give 120 requests, each with its own segment
        // name so that its copies can be matched in the record.
        if (chunk % request_every_chunks == 25) {
            const std::string segment = "seg-" + std::to_string(chunk);
            requests_sent.insert(segment);
            session.send(request(pin_professor_request(segment)));
        }
    }
    session.send(SessionCommand{SessionCommand::Stop{}});
    // An assertion rather than an expectation: the checks below need the record of a session that
    // is over.
    ASSERT_TRUE(session.wait_over(60s));
    const auto wall = std::chrono::duration<double>(Clock::now() - started).count();

    const auto record = stand_in.record(id);
    const auto& connections = record.at("connections").as_array();
    for (const auto& connection : connections) {
        EXPECT_TRUE(connection.at("pageErrors").as_array().empty())
            << json::serialize(connection.at("pageErrors"));
    }
    EXPECT_TRUE(record.at("errors").as_array().empty()) << json::serialize(record.at("errors"));

    // Packets: the time derived from the stream must match the time the packet carries.
    std::map<std::int64_t, int> copies;
    // Counts packets whose stream time is not their carried time plus the offset; a packet
    // carrying 40 must stand at 7040.
    std::size_t mismatched = 0;
    for (const auto& packet : record.at("packets").as_array()) {
        const std::int64_t carried = packet.at("payloadMs").as_int64();
        mismatched += packet.at("atMs").as_int64() != carried + timeline_offset_ms;
        copies[carried] += 1;
    }
    std::size_t lost = 0;
    // Walks the expected packet times 0, 20, 40 up to 599,980 and counts those that never arrived.
    for (std::int64_t t = 0; t < static_cast<std::int64_t>(lecture_ms); t += 20) {
        lost += copies.count(t) == 0;
    }
    const std::size_t received = record.at("packets").as_array().size();
    // Every copy beyond the first of a time is a replay: 30,500 packets with 30,000 distinct times
    // mean 500 replayed.
    const std::size_t replayed = received - copies.size();

    // Requests: a copy that was neither confirmed by a pong nor answered must come again later.
    std::map<std::string, std::vector<std::pair<std::int64_t, bool>>>
        seen;  // segment -> (connection, settled)
    for (const auto& request : record.at("requests").as_array()) {
        const auto& message = request.at("message").as_object();
        if (message.at("type") != "pin_professor") {
            continue;
        }
        seen[std::string(message.at("segment_id").as_string())].emplace_back(
            request.at("connection").as_int64(),
            request.at("confirmedByPong").as_bool() || request.at("answered").as_bool());
    }
    std::size_t requests_resent = 0;
    std::size_t requests_dropped = 0;
    for (const auto& segment : requests_sent) {
        // Indexing adds an empty list for a segment that never arrived, which is then counted as
        // dropped.
        const auto& copies_of = seen[segment];
        if (copies_of.empty()) {
            ++requests_dropped;
            continue;
        }
        requests_resent += copies_of.size() - 1;
        for (std::size_t i = 0; i < copies_of.size(); ++i) {
            // Only a copy on a higher connection number makes up for an unsettled one. Copies (1,
            // false), (2, true) are fine; (1, false), (1, true) count one drop, since the second
            // came on the same connection.
            const bool later_copy = i + 1 < copies_of.size() && copies_of[i + 1].first > copies_of[i].first;
            if (!copies_of[i].second && !later_copy) {
                ++requests_dropped;
            }
        }
    }

    std::size_t drops = 0;
    for (const auto& event : session.events()) {
        drops += as_socket_drop(event) != nullptr;
    }
    std::cout << "soak: " << lecture_ms / 1000 << " s of audio in " << wall << " s, " << connections.size()
              << " connections, " << drops << " drops and closes\n"
              << "soak: packets received " << received << ", distinct " << copies.size() << ", replayed "
              << replayed << ", lost outside the window " << lost << ", time mismatches " << mismatched
              << "\n"
              << "soak: requests sent " << requests_sent.size() << ", sent again " << requests_resent
              << ", neither settled nor sent again " << requests_dropped << "\n";

    EXPECT_EQ(drops, static_cast<std::size_t>(faults));
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(mismatched, 0u);
    // With nothing lost, 30,000 distinct times also prove that no packet carried a time outside
    // the expected grid.
    EXPECT_EQ(copies.size(), lecture_ms / 20);
    EXPECT_EQ(requests_dropped, 0u);
    // Shows that the service ended the session; running into the stop deadline would also bring it
    // to its end, but without this message.
    EXPECT_TRUE(std::ranges::any_of(session.events(),
                                    [](const SessionEvent& e) { return message_type(e) == "ended"; }));
    // Each connection must leave one recorded stream, and each stream must pass opusinfo by
    // itself, because a reconnect starts a new stream.
    std::size_t streams = 0;
    for (const auto& entry : std::filesystem::directory_iterator(stand_in.record_dir())) {
        ++streams;
        EXPECT_EQ(opusinfo_complaints(entry.path()), "") << entry.path();
    }
    EXPECT_EQ(streams, connections.size());
    std::filesystem::remove_all(stand_in.record_dir());
}

}  // namespace
}  // namespace tarvik::transport::testing
