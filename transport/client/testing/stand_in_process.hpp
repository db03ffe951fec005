#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

namespace tarvik::transport::testing {

using namespace std::chrono_literals;

// The development server's session stand-in, run as a child process for one test program. Tests give
// each scenario its own session id, script it through the stand-in's control API and read back what
// it recorded. Used from the test thread only.
class StandInProcess {
  public:
    // Starts node on devserver/src/session/standalone.ts; streams go to record_dir. Aborts the test
    // program when the stand-in does not start.
    explicit StandInProcess(std::filesystem::path record_dir);
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    std::string session_url(std::string_view session_id) const;
    void set_script(std::string_view session_id, std::string_view script_json);
    boost::json::value record(std::string_view session_id);
    // Polls the record until the predicate holds; returns the last record read either way.
    boost::json::value wait_for_record(std::string_view session_id,
                                       const std::function<bool(const boost::json::value&)>& done,
                                       std::chrono::milliseconds limit = 20s);
    const std::filesystem::path& record_dir() const { return record_dir_; }

  private:
    std::string http(std::string_view method, std::string_view target, std::string_view body);

    std::filesystem::path record_dir_;
    int pid_ = 0;
    std::uint16_t port_ = 0;
};

// What opusinfo finds wrong with a stream file: empty when it reads an Opus stream with no error and no
// warning but the missing end-of-stream flag (live streams never end), else its output.
std::string opusinfo_complaints(const std::filesystem::path& file);

}  // namespace tarvik::transport::testing
