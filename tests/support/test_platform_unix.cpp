// The rotator tests' system calls on POSIX systems.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "test_platform.h"

extern char** environ;

namespace qth::test_platform {
namespace {

constexpr const char* RotctldPath = "/usr/bin/rotctld";
constexpr const char* RotctlPath = "/usr/bin/rotctl";

bool Ready(int fd, std::chrono::milliseconds time) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, static_cast<int>(time.count())) > 0;
}

}  // namespace

std::intptr_t ListenOnLoopback(std::uint16_t& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(fd, 4) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no listening socket on the loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

std::intptr_t AcceptWithin(std::intptr_t listener, std::chrono::milliseconds time) {
  if (!Ready(static_cast<int>(listener), time)) return NoSocket;
  int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? NoSocket : fd;
}

int ReceiveWithin(std::intptr_t socket, char* buffer, int size, std::chrono::milliseconds time) {
  if (!Ready(static_cast<int>(socket), time)) return -1;
  ssize_t got = recv(static_cast<int>(socket), buffer, static_cast<std::size_t>(size), 0);
  return got < 0 ? 0 : static_cast<int>(got);
}

void SendAll(std::intptr_t socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void CloseSocket(std::intptr_t socket) {
  close(static_cast<int>(socket));
}

std::uint16_t FreeLoopbackPort() {
  std::uint16_t port = 0;
  CloseSocket(ListenOnLoopback(port));
  return port;
}

std::string RealRotctld::WhyNotAvailable() {
  if (access(RotctldPath, X_OK) != 0 || access(RotctlPath, X_OK) != 0) {
    return "rotctld and rotctl are not installed (Debian's libhamlib-utils)";
  }
  return {};
}

RealRotctld::RealRotctld(std::uint16_t port) {
  std::string portText = std::to_string(port);
  std::array<const char*, 8> argv = {"rotctld",        "-m",   "1", "-T", "127.0.0.1", "-t",
                                     portText.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, RotctldPath, nullptr, nullptr, const_cast<char**>(argv.data()), environ) !=
      0) {
    throw std::runtime_error("rotctld could not be started");
  }
  id_ = pid;
}

bool RealRotctld::HasExited() {
  if (id_ < 0) return true;
  int status = 0;
  if (waitpid(static_cast<pid_t>(id_), &status, WNOHANG) == 0) return false;
  id_ = -1;
  return true;
}

RealRotctld::~RealRotctld() {
  if (HasExited()) return;
  kill(static_cast<pid_t>(id_), SIGTERM);
  waitpid(static_cast<pid_t>(id_), nullptr, 0);
}

std::string RotctlPosition(std::uint16_t port) {
  std::string command =
      std::string(RotctlPath) + " -m 2 -r 127.0.0.1:" + std::to_string(port) + " p";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

}  // namespace qth::test_platform
