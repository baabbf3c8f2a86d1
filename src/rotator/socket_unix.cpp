// The rotator's sockets on POSIX systems: non-blocking descriptors waited
// on with poll(), so that every wait ends at its deadline.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "socket_layer.h"

namespace qth::socket_layer {
namespace {

// Milliseconds left until the deadline, for poll(); 0 once it has passed.
int MillisecondsLeft(Deadline deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60 * 60 * 1000));
}

// Waits until the descriptor is ready for `events`; TimedOut at the deadline.
Outcome WaitFor(int fd, short events, Deadline deadline, std::string& reason) {
  for (;;) {
    pollfd entry{fd, events, 0};
    int ready = poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready > 0) return Outcome::Done;
    if (ready == 0) return Outcome::TimedOut;
    if (errno != EINTR) {
      reason = std::strerror(errno);
      return Outcome::Failed;
    }
  }
}

Outcome ConnectOne(const addrinfo& address, Deadline deadline, int& fd, std::string& reason) {
  fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
              address.ai_protocol);
  if (fd < 0) {
    reason = std::strerror(errno);
    return Outcome::Failed;
  }
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      error = errno;
    } else {
      Outcome waited = WaitFor(fd, POLLOUT, deadline, reason);
      if (waited != Outcome::Done) {
        close(fd);
        return waited;
      }
      socklen_t length = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
  }
  if (error == 0) return Outcome::Done;
  close(fd);
  reason = std::strerror(error);
  return error == ECONNREFUSED ? Outcome::Refused : Outcome::Failed;
}

}  // namespace

Outcome Connect(const std::string& host, std::uint16_t port, Deadline deadline,
                std::intptr_t& socket, std::string& reason) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
    reason = gai_strerror(error);
    return error == EAI_NONAME || error == EAI_NODATA ? Outcome::Unknown : Outcome::Failed;
  }
  AddressAttempts attempts;
  for (addrinfo* address = found; address; address = address->ai_next) {
    int fd = -1;
    std::string why;
    Outcome tried = ConnectOne(*address, deadline, fd, why);
    if (tried == Outcome::Done) {
      freeaddrinfo(found);
      socket = fd;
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
  int fd = static_cast<int>(socket);
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a closed connection is an answer here, not SIGPIPE.
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (Outcome waited = WaitFor(fd, POLLOUT, deadline, reason); waited != Outcome::Done) {
        return waited;
      }
      continue;
    }
    reason = std::strerror(errno);
    return errno == EPIPE || errno == ECONNRESET ? Outcome::Closed : Outcome::Failed;
  }
  return Outcome::Done;
}

Outcome Receive(std::intptr_t socket, char* buffer, std::size_t size, Deadline deadline,
                std::size_t& received, std::string& reason) {
  int fd = static_cast<int>(socket);
  for (;;) {
    ssize_t got = recv(fd, buffer, size, 0);
    if (got > 0) {
      received = static_cast<std::size_t>(got);
      return Outcome::Done;
    }
    if (got == 0) return Outcome::Closed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (Outcome waited = WaitFor(fd, POLLIN, deadline, reason); waited != Outcome::Done) {
        return waited;
      }
      continue;
    }
    reason = std::strerror(errno);
    return errno == ECONNRESET ? Outcome::Closed : Outcome::Failed;
  }
}

void Close(std::intptr_t socket) {
  if (socket != NoSocket) close(static_cast<int>(socket));
}

}  // namespace qth::socket_layer
