// The rotator tests' system calls on Windows: Winsock for the scripted
// rotctld. rotctld is a Linux program, which the Windows build reaches only
// under wine: wine starts a Linux program as it would a Windows one, but
// gives back no handle to wait on or end it by, so a Linux shell starts it,
// writes its process id to a file and notes in another file when it has
// ended, and Linux's kill stops it by that id. Wine's drive Z: is the Linux
// root.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h, which would otherwise bring the old winsock.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "test_platform.h"

namespace qth::test_platform {
namespace {

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("Winsock did not start");
}

bool Ready(std::intptr_t socket, std::chrono::milliseconds time) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(socket), &readable);
  long long micros = std::chrono::duration_cast<std::chrono::microseconds>(time).count();
  timeval left{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
  return select(0, &readable, nullptr, nullptr, &left) > 0;
}

// The same file by its Linux and its wine names.
std::string WindowsName(const std::string& linuxName) {
  std::string name = "Z:" + linuxName;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

bool Exists(const std::string& linuxName) {
  return GetFileAttributesA(WindowsName(linuxName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Starts a Linux shell command; nothing to wait on comes back.
void StartShell(const std::string& script) {
  std::string command = "Z:\\bin\\sh -c \"" + script + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    throw std::runtime_error("wine could not start " + command);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Waits, within a generous time, for the Linux side to write a file.
bool AwaitFile(const std::string& linuxName) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Exists(linuxName)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string ReadFile(const std::string& linuxName) {
  std::ifstream in(WindowsName(linuxName), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ScratchName(std::uint16_t port, const char* what) {
  return "/tmp/qthgrids-rotator-test-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(port) + "." + what;
}

}  // namespace

std::intptr_t ListenOnLoopback(std::uint16_t& port) {
  StartWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  int length = sizeof address;
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(s, 4) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no listening socket on the loopback");
  }
  port = ntohs(address.sin_port);
  return static_cast<std::intptr_t>(s);
}

std::intptr_t AcceptWithin(std::intptr_t listener, std::chrono::milliseconds time) {
  if (!Ready(listener, time)) return NoSocket;
  SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? NoSocket : static_cast<std::intptr_t>(s);
}

int ReceiveWithin(std::intptr_t socket, char* buffer, int size, std::chrono::milliseconds time) {
  if (!Ready(socket, time)) return -1;
  int got = recv(static_cast<SOCKET>(socket), buffer, size, 0);
  return got < 0 ? 0 : got;
}

void SendAll(std::intptr_t socket, std::string_view bytes) {
  while (!bytes.empty()) {
    int sent = send(static_cast<SOCKET>(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void CloseSocket(std::intptr_t socket) {
  closesocket(static_cast<SOCKET>(socket));
}

std::uint16_t FreeLoopbackPort() {
  std::uint16_t port = 0;
  CloseSocket(ListenOnLoopback(port));
  return port;
}

std::string RealRotctld::WhyNotAvailable() {
  if (!Exists("/usr/bin/rotctld") || !Exists("/usr/bin/rotctl") || !Exists("/bin/sh")) {
    return "rotctld is a Linux program, which the Windows build reaches only under wine on a "
           "Linux system with Debian's libhamlib-utils installed";
  }
  return {};
}

RealRotctld::RealRotctld(std::uint16_t port) {
  std::string pidFile = ScratchName(port, "pid");
  exitFile_ = ScratchName(port, "ended");
  DeleteFileA(WindowsName(pidFile).c_str());
  DeleteFileA(WindowsName(exitFile_).c_str());
  StartShell("/usr/bin/rotctld -m 1 -T 127.0.0.1 -t " + std::to_string(port) + " & echo $! >" +
             pidFile + ".partial && mv " + pidFile + ".partial " + pidFile +
             "; wait $! 2>/dev/null; : >" + exitFile_);
  if (!AwaitFile(pidFile)) throw std::runtime_error("rotctld's process id never came");
  id_ = std::stoll(ReadFile(pidFile));
  DeleteFileA(WindowsName(pidFile).c_str());
}

bool RealRotctld::HasExited() {
  return Exists(exitFile_);
}

RealRotctld::~RealRotctld() {
  if (!HasExited()) {
    StartShell("kill " + std::to_string(id_));
    AwaitFile(exitFile_);
  }
  DeleteFileA(WindowsName(exitFile_).c_str());
}

std::string RotctlPosition(std::uint16_t port) {
  std::string output = ScratchName(port, "rotctl");
  StartShell("/usr/bin/rotctl -m 2 -r 127.0.0.1:" + std::to_string(port) + " p >" + output +
             ".partial; mv " + output + ".partial " + output);
  if (!AwaitFile(output)) return {};
  std::string text = ReadFile(output);
  DeleteFileA(WindowsName(output).c_str());
  return text;
}

}  // namespace qth::test_platform
