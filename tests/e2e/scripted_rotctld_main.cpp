// The tests' scripted rotctld as a program of its own, for the end-to-end
// tests: a rotator standing still, as StandingRotator describes it, that
// writes its port to PORT_FILE once it listens and keeps every byte it has
// received in RECEIVED_FILE. It runs until it is stopped by its process id.
//
//   scripted_rotctld PORT_FILE RECEIVED_FILE AZIMUTH MIN_AZIMUTH MAX_AZIMUTH
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "scripted_rotctld.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PORT_FILE RECEIVED_FILE AZIMUTH MIN MAX\n", argv[0]);
    return 2;
  }
  const std::string portFile = argv[1], receivedFile = argv[2];
  qth::ScriptedRotctld daemon(
      qth::StandingRotator(std::string(argv[3]) + "\n0.00\n", argv[4], argv[5]));
  {
    // Written whole under another name first, so a reader never sees half.
    std::ofstream(portFile + ".part") << daemon.Port() << '\n';
    std::rename((portFile + ".part").c_str(), portFile.c_str());
  }
  std::string written;
  for (;;) {
    std::string received = daemon.Received();
    if (received != written) {
      std::ofstream(receivedFile + ".part", std::ios::binary) << received;
      std::rename((receivedFile + ".part").c_str(), receivedFile.c_str());
      written = received;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
