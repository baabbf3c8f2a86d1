// A rotctld of the tests' own, on 127.0.0.1 and a port the system picks,
// for what Hamlib's dummy rotator cannot do: it keeps every byte it
// receives and answers each command line as the test's script says.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qth {

class ScriptedRotctld {
 public:
  struct Reply {
    std::string bytes;    // sent back as they are
    bool silent = false;  // no answer at all, ever
    bool hangUp = false;  // the connection closed after the bytes
    static Reply Answer(std::string bytes) { return {std::move(bytes), false, false}; }
    static Reply Silence() { return {"", true, false}; }
    static Reply HangUp() { return {"", false, true}; }
  };
  // The command line without its line feed.
  using Script = std::function<Reply(const std::string& command)>;

  explicit ScriptedRotctld(Script script);
  ScriptedRotctld(const ScriptedRotctld&) = delete;
  ScriptedRotctld& operator=(const ScriptedRotctld&) = delete;
  ~ScriptedRotctld();

  std::uint16_t Port() const { return port_; }
  // Every byte received so far, on every connection.
  std::string Received();

 private:
  void Serve();

  Script script_;
  std::uint16_t port_ = 0;
  std::intptr_t listener_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

// A rotator standing still at the position given, that takes every P and S
// and describes itself with the given limits.
ScriptedRotctld::Script StandingRotator(std::string position, std::string minAzimuth = "0.00",
                                        std::string maxAzimuth = "360.00");

}  // namespace qth
