#include "scripted_rotctld.h"

#include "test_platform.h"

namespace qth {

// The thread looks up this often to see whether the test has ended.
constexpr std::chrono::milliseconds Glance{20};

ScriptedRotctld::ScriptedRotctld(Script script)
    : script_(std::move(script)), listener_(test_platform::ListenOnLoopback(port_)) {
  thread_ = std::thread([this] { Serve(); });
}

ScriptedRotctld::~ScriptedRotctld() {
  stopping_ = true;
  thread_.join();
  test_platform::CloseSocket(listener_);
}

std::string ScriptedRotctld::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

void ScriptedRotctld::Serve() {
  while (!stopping_) {
    std::intptr_t connection = test_platform::AcceptWithin(listener_, Glance);
    if (connection == test_platform::NoSocket) continue;
    std::string line;
    bool open = true, silent = false;
    while (open && !stopping_) {
      char buffer[512];
      int got = test_platform::ReceiveWithin(connection, buffer, sizeof buffer, Glance);
      if (got < 0) continue;
      if (got == 0) break;
      {
        std::lock_guard lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(got));
      }
      for (int i = 0; i < got && open && !silent; ++i) {
        if (buffer[i] != '\n') {
          line += buffer[i];
          continue;
        }
        Reply reply = script_(line);
        line.clear();
        silent = reply.silent;
        test_platform::SendAll(connection, reply.bytes);
        open = !reply.hangUp;
      }
    }
    test_platform::CloseSocket(connection);
  }
}

ScriptedRotctld::Script StandingRotator(std::string position, std::string minAzimuth,
                                        std::string maxAzimuth) {
  return [=](const std::string& command) -> ScriptedRotctld::Reply {
    using Reply = ScriptedRotctld::Reply;
    if (command == "p") return Reply::Answer(position);
    if (command == "\\dump_caps") {
      return Reply::Answer("Caps dump for model:\t1\nMin Azimuth:\t\t" + minAzimuth +
                           "\nMax Azimuth:\t\t" + maxAzimuth +
                           "\nMin Elevation:\t\t0.00\nMax Elevation:\t\t90.00\nRPRT 0\n");
    }
    return Reply::Answer("RPRT 0\n");
  };
}

}  // namespace qth
