// The rotator's sockets on Windows: Winsock, non-blocking sockets waited on
// with select(), which also reports a refused connection (WSAPoll does not
// on every Windows), so that every wait ends at its deadline.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h, which would otherwise bring the old winsock.
#include <windows.h>

#include <algorithm>
#include <string>

#include "socket_layer.h"

namespace qth::socket_layer {
namespace {

// The system's words for an error, in UTF-8 like every other message.
std::string SystemReason(int error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (length > 0) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                    nullptr);
    reason.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), reason.data(), bytes, nullptr,
                        nullptr);
  }
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "Windows error " + std::to_string(error) : reason;
}

// Winsock is started once, on the first connection, and left to the
// process's end.
bool StartWinsock(std::string& reason) {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) reason = SystemReason(started);
  return started == 0;
}

timeval TimeLeft(Deadline deadline) {
  auto left =
      std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
  long long micros = std::clamp<long long>(left.count(), 0, 60LL * 60 * 1000 * 1000);
  return timeval{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
}

enum class Ready { Read, Write, Connect };

// Waits until the socket is ready; for a connection, Failed with the
// connection's own error when it was refused or broke.
Outcome WaitFor(SOCKET s, Ready want, Deadline deadline, int& error) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, want == Ready::Read ? &readable : &writable);
  FD_SET(s, &failed);
  timeval left = TimeLeft(deadline);
  int ready = select(0, &readable, &writable, &failed, &left);
  if (ready == 0) return Outcome::TimedOut;
  if (ready == SOCKET_ERROR) {
    error = WSAGetLastError();
    return Outcome::Failed;
  }
  if (FD_ISSET(s, &failed)) {
    int length = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    return Outcome::Failed;
  }
  return Outcome::Done;
}

Outcome Classify(int error, std::string& reason) {
  reason = SystemReason(error);
  switch (error) {
    case WSAECONNREFUSED:
      return Outcome::Refused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
      return Outcome::Closed;
    case WSAETIMEDOUT:
      return Outcome::TimedOut;
    default:
      return Outcome::Failed;
  }
}

Outcome ConnectOne(const addrinfo& address, Deadline deadline, SOCKET& s, std::string& reason) {
  s = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (s == INVALID_SOCKET) return Classify(WSAGetLastError(), reason);
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  Outcome outcome = Outcome::Done;
  if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == SOCKET_ERROR) {
    int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      outcome = WaitFor(s, Ready::Connect, deadline, error);
      if (outcome == Outcome::Failed) outcome = Classify(error, reason);
    } else {
      outcome = Classify(error, reason);
    }
  }
  if (outcome != Outcome::Done) closesocket(s);
  return outcome;
}

}  // namespace

Outcome Connect(const std::string& host, std::uint16_t port, Deadline deadline,
                std::intptr_t& socket, std::string& reason) {
  if (!StartWinsock(reason)) return Outcome::Failed;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
    reason = SystemReason(error);
    return error == WSAHOST_NOT_FOUND || error == WSANO_DATA ? Outcome::Unknown : Outcome::Failed;
  }
  AddressAttempts attempts;
  for (addrinfo* address = found; address; address = address->ai_next) {
    SOCKET s = INVALID_SOCKET;
    std::string why;
    Outcome tried = ConnectOne(*address, deadline, s, why);
    if (tried == Outcome::Done) {
      freeaddrinfo(found);
      socket = static_cast<std::intptr_t>(s);
      return Outcome::Done;
    }
    if (!attempts.Failed(tried, std::move(why))) break;
  }
  freeaddrinfo(found);
  reason = attempts.reason;
  return attempts.outcome;
}

Outcome SendAll(std::intptr_t socket, std::string_view bytes, Deadline deadline,
                std::string& reason) {
  SOCKET s = static_cast<SOCKET>(socket);
  while (!bytes.empty()) {
    int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    int sent = send(s, bytes.data(), chunk, 0);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return Classify(error, reason);
    if (Outcome waited = WaitFor(s, Ready::Write, deadline, error); waited != Outcome::Done) {
      return waited == Outcome::Failed ? Classify(error, reason) : waited;
    }
  }
  return Outcome::Done;
}

Outcome Receive(std::intptr_t socket, char* buffer, std::size_t size, Deadline deadline,
                std::size_t& received, std::string& reason) {
  SOCKET s = static_cast<SOCKET>(socket);
  for (;;) {
    int got = recv(s, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
    if (got > 0) {
      received = static_cast<std::size_t>(got);
      return Outcome::Done;
    }
    if (got == 0) return Outcome::Closed;
    int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return Classify(error, reason);
    if (Outcome waited = WaitFor(s, Ready::Read, deadline, error); waited != Outcome::Done) {
      return waited == Outcome::Failed ? Classify(error, reason) : waited;
    }
  }
}

void Close(std::intptr_t socket) {
  if (socket != NoSocket) closesocket(static_cast<SOCKET>(socket));
}

}  // namespace qth::socket_layer
