/*
 * Starts a node server through a shell pipe and drives it over loopback HTTP. The constructor
 * reads two lines from the pipe, first the pid and then the port; the destructor needs the one,
 * and the session address and each control request need the other. Scripts and records go through
 * a single blocking request helper that opens a new connection per call. A failed start or an HTTP
 * status of 300 and above aborts the program. The opusinfo check at the end stands apart and uses
 * none of this state.
 */
#include "transport/client/testing/stand_in_process.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <sys/wait.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>

namespace tarvik::transport::testing {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;

std::filesystem::path devserver_dir() {
    // The environment variable wins over the path compiled in as the default.
    const char* source = std::getenv("TARVIK_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : TARVIK_SOURCE_DIR_DEFAULT) / "devserver";
}

[[noreturn]] void give_up(const std::string& why) {
    std::cerr << "session stand-in: " << why << "\n";
    std::abort();
}

}  // namespace

StandInProcess::StandInProcess(std::filesystem::path record_dir) : record_dir_(std::move(record_dir)) {
    // The path should be absolute: this call resolves a relative one against the test's directory,
    // while node resolves it after the cd into devserver.
    std::filesystem::create_directories(record_dir_);
    // The shell prints its pid, then becomes node, which prints "listening PORT".
    const std::string command =
        "cd '" + devserver_dir().string() +
        "' && echo $$ && exec node --import tsx src/session/standalone.ts --record-dir '" +
        record_dir_.string() + "'";
    // exec replaces the shell without changing the pid, so the number echoed before it is node's
    // own. If the cd fails, nothing is echoed and the first read below finds no pid.
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) {
        give_up("cannot start node");
    }
    char line[256];
    if (std::fgets(line, sizeof line, output) == nullptr) {
        give_up("no pid");
    }
    pid_ = std::atoi(line);
    // Blocks until node reports its port, so the server is listening once the constructor returns.
    // If node exits first, the read meets end of file and gives up.
    if (std::fgets(line, sizeof line, output) == nullptr ||
        std::string_view(line).substr(0, 10) != "listening ") {
        give_up("did not start listening");
    }
    // "listening " is 10 characters long, so for "listening 8123" atoi starts at the 8 and stops
    // at the line end.
    port_ = static_cast<std::uint16_t>(std::atoi(line + 10));
    // The pipe stays open unread: the stand-in prints nothing more. Its end is reaped in the destructor.
    std::thread([output] { ::pclose(output); }).detach();
}

StandInProcess::~StandInProcess() {
    // atoi yields 0 for a line without a number, and kill with pid 0 would signal the test's own
    // process group.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
    }
}

std::string StandInProcess::session_url(std::string_view session_id) const {
    return "ws://127.0.0.1:" + std::to_string(port_) + "/v1/session?session=" + std::string(session_id);
}

// Connection, write and read errors throw from Asio or Beast; only a bad status goes through
// give_up.
std::string StandInProcess::http(std::string_view method, std::string_view target, std::string_view body) {
    asio::io_context context;
    asio::ip::tcp::socket socket(context);
    socket.connect({asio::ip::make_address("127.0.0.1"), port_});
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    request.body() = std::string(body);
    // Must follow the body, since it derives Content-Length from it.
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    if (response.result_int() >= 300) {
        give_up(std::string(method) + " " + std::string(target) + ": " +
                std::to_string(response.result_int()) + " " + response.body());
    }
    return response.body();
}

void StandInProcess::set_script(std::string_view session_id, std::string_view script_json) {
    http("POST", "/control/sessions/" + std::string(session_id), script_json);
}

boost::json::value StandInProcess::record(std::string_view session_id) {
    return boost::json::parse(http("GET", "/control/sessions/" + std::string(session_id), ""));
}

boost::json::value StandInProcess::wait_for_record(std::string_view session_id,
                                                   const std::function<bool(const boost::json::value&)>& done,
                                                   std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        auto value = record(session_id);
        // The record is read before the clock is checked, so even a zero limit gives one read. The
        // predicate never sees a JSON null. A timeout returns the last value, possibly null, so
        // the caller has to check it.
        if ((!value.is_null() && done(value)) || std::chrono::steady_clock::now() >= deadline) {
            return value;
        }
        std::this_thread::sleep_for(20ms);
    }
}

std::string opusinfo_complaints(const std::filesystem::path& file) {
    const std::string command = "opusinfo '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "cannot run opusinfo";
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    std::size_t warnings = 0;
    for (std::size_t at = output.find("WARNING"); at != std::string::npos;
         at = output.find("WARNING", at + 1)) {
        ++warnings;
    }
    // The missing end-of-stream flag excuses exactly one warning: that one alone passes, but
    // together with another the count is 2 against 1 and the output is returned.
    const bool eos_warning = output.find("WARNING: EOS not set") != std::string::npos;
    // The stream line is required too, so a file in which opusinfo finds no Opus stream does not
    // pass merely for lack of complaints.
    const bool clean = output.find("Opus stream 1:") != std::string::npos &&
                       output.find("ERROR") == std::string::npos && warnings == (eos_warning ? 1u : 0u);
    return clean ? "" : output;
}

}  // namespace tarvik::transport::testing
