// The rotator's address and range as a person writes them, and the choice
// of the azimuth that stands for a bearing inside the range.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "rotator.h"
#include "rotator_parts.h"

namespace qth {
namespace rotator_parts {

std::string FixedDegrees(double degrees, int decimals) {
  char text[64];
  auto written =
      std::to_chars(text, text + sizeof text, degrees, std::chars_format::fixed, decimals);
  std::string fixed(text, written.ptr);
  // A value that rounds to zero is written "0.0", never "-0.0".
  if (fixed.front() == '-' && fixed.find_first_not_of("-0.") == std::string::npos) {
    fixed.erase(0, 1);
  }
  return fixed;
}

std::string ShortDegrees(double degrees) {
  if (degrees == 0) degrees = 0;
  char text[64];
  auto written = std::to_chars(text, text + sizeof text, degrees);
  return std::string(text, written.ptr);
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<double> ReadNumber(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace rotator_parts

namespace {

using rotator_parts::ReadNumber;

[[noreturn]] void Malformed(std::string_view from, std::string_view text, std::string_view form,
                            const std::string& reason) {
  throw RotatorUsageError(std::string(from) + " \"" + std::string(text) + "\" is no " +
                          std::string(form) + ": " + reason + ".");
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A port of 1 to 65535, written in digits only.
std::optional<std::uint16_t> ReadPort(std::string_view text) {
  unsigned value = 0;
  if (!IsDigits(text) || text.size() > 5) return std::nullopt;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool IsDottedQuad(std::string_view text) {
  int parts = 0;
  for (;;) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    unsigned value = 0;
    if (!IsDigits(part) || part.size() > 3) return false;
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Only the characters an IPv6 address is written in; the system's resolver
// judges the rest when it connects.
bool LooksLikeIpv6(std::string_view text) {
  return text.find(':') != std::string_view::npos &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                  c == ':' || c == '.';
         });
}

bool IsHostNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string RotatorAddress::Text() const {
  bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

RotatorAddress ParseRotatorAddress(std::string_view text, std::string_view from) {
  constexpr std::string_view form = "rotator address (HOST[:PORT])";
  const std::string portRule = "the port must be a whole number from 1 to 65535";
  RotatorAddress address;
  std::string_view host = text, port;
  if (text.empty()) Malformed(from, text, form, "it is empty");
  if (text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
      Malformed(from, text, form, "the \"]\" that ends the IPv6 address is missing");
    }
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') {
      Malformed(from, text, form, "only \":PORT\" may follow the IPv6 address in brackets");
    }
    if (!LooksLikeIpv6(host)) {
      Malformed(from, text, form, "\"" + std::string(host) + "\" in brackets is no IPv6 address");
    }
    if (!rest.empty()) {
      port = rest.substr(1);
      if (!ReadPort(port)) Malformed(from, text, form, portRule);
    }
  } else {
    std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
      Malformed(from, text, form, "an IPv6 address goes in brackets, as in [::1]:4533");
    }
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      if (!ReadPort(port)) Malformed(from, text, form, portRule);
    }
    if (host.empty()) Malformed(from, text, form, "the host is missing");
    if (!std::all_of(host.begin(), host.end(), IsHostNameCharacter)) {
      Malformed(from, text, form, "a host name holds only letters, digits, \"-\", \"_\" and \".\"");
    }
    bool numeric = std::all_of(host.begin(), host.end(),
                               [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (numeric && !IsDottedQuad(host)) {
      Malformed(from, text, form,
                "\"" + std::string(host) + "\" is no IPv4 address (four numbers from 0 to 255)");
    }
  }
  address.host = std::string(host);
  if (!port.empty()) address.port = *ReadPort(port);
  return address;
}

std::string RotatorRange::Text() const {
  return rotator_parts::ShortDegrees(min) + ":" + rotator_parts::ShortDegrees(max);
}

RotatorRange ParseRotatorRange(std::string_view text, std::string_view from) {
  constexpr std::string_view form = "rotator range (MIN:MAX, as 0:450 or -180:180)";
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
    Malformed(from, text, form, "it is two numbers of degrees parted by one \":\"");
  }
  RotatorRange range;
  std::string_view ends[2] = {text.substr(0, colon), text.substr(colon + 1)};
  double* values[2] = {&range.min, &range.max};
  for (int i = 0; i < 2; ++i) {
    // Plain decimals of a few digits: no exponents, blanks, infinities, and
    // nothing beyond the few turns a rotator can make.
    std::string_view digits = ends[i];
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
      digits.remove_prefix(1);
    }
    std::size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    bool plain = IsDigits(whole) && whole.size() <= 4 &&
                 (point == std::string_view::npos || IsDigits(digits.substr(point + 1)));
    std::optional<double> value = plain ? ReadNumber(ends[i]) : std::nullopt;
    if (!value) {
      Malformed(from, text, form, "\"" + std::string(ends[i]) + "\" is no number of degrees");
    }
    *values[i] = *value;
  }
  if (range.min >= range.max) Malformed(from, text, form, "MIN must be below MAX");
  return range;
}

std::optional<double> RotatorTarget(int bearing, RotatorRange range, double current) {
  double base = ((bearing % 360) + 360) % 360;
  // The turns k that bring base + 360k inside the range, lowest first.
  double first = std::ceil((range.min - base) / 360);
  double last = std::floor((range.max - base) / 360);
  std::optional<double> best;
  for (double k = first; k <= last; ++k) {
    double angle = base + 360 * k;
    if (!best || std::abs(angle - current) < std::abs(*best - current)) best = angle;
  }
  return best;
}

}  // namespace qth
