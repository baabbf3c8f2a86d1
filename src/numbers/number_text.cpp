#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numbers.h"

namespace qth {
namespace {

// A non-negative value as decimal digits: value = 0.digits x 10^(point).
struct Decimal {
  std::string digits;
  int point = 0;
};

// Every binary value has a finite decimal expansion; 800 digits hold that of
// any double whole, so the digit that decides a rounding is the value's own
// and not that of an earlier rounding.
Decimal ExactDecimal(double magnitude) {
  if (magnitude == 0) return {"0", 1};
  char buffer[1024];
  const int length = std::snprintf(buffer, sizeof buffer, "%.800e", magnitude);
  const std::string_view printed(buffer, static_cast<std::size_t>(length));
  const std::size_t e = printed.find('e');
  Decimal exact{std::string(printed.substr(0, 1)), std::atoi(buffer + e + 1) + 1};
  exact.digits += printed.substr(2, e - 2);
  return exact;
}

// Keeps the first `kept` digits, the first dropped digit deciding (5 or more
// rounds up); a carry out of the first digit moves the point. `kept` may be
// zero or less, when the digits to keep all lie before the first one.
Decimal RoundHalfUp(const Decimal& exact, int kept) {
  if (kept < 0) return {"0", exact.point};
  Decimal rounded{exact.digits.substr(0, static_cast<std::size_t>(kept)), exact.point};
  const std::size_t decider = static_cast<std::size_t>(kept);
  if (decider >= exact.digits.size() || exact.digits[decider] < '5') {
    if (rounded.digits.empty()) rounded.digits.push_back('0');
    return rounded;
  }
  int i = kept - 1;
  while (i >= 0 && rounded.digits[static_cast<std::size_t>(i)] == '9')
    rounded.digits[static_cast<std::size_t>(i--)] = '0';
  if (i < 0) {
    rounded.digits.insert(rounded.digits.begin(), '1');
    ++rounded.point;
  } else {
    ++rounded.digits[static_cast<std::size_t>(i)];
  }
  return rounded;
}

// A whole number of sixteenths n/16 below 2^32 is n x 625 / 10^4 exactly:
// its decimal expansion has at most 14 significant digits and comes from
// the integer alone. Every position and every part of a degree-minute-second
// text is such a value. Gives the expansion's significant digits, trailing
// zeros dropped, with magnitude = digits x 10^exponent; or nothing where the
// value is no such number or has more than `precision` digits to round.
constexpr double SixteenthsLimit = 0x1p36;  // 2^32 in sixteenths

bool SixteenthsDigits(double magnitude, int precision, std::string& digits, int& exponent) {
  const double sixteenths = magnitude * 16;  // exact: a power of two
  if (!(sixteenths < SixteenthsLimit) || std::floor(sixteenths) != sixteenths) return false;
  std::uint64_t scaled = static_cast<std::uint64_t>(sixteenths) * 625;  // below 2^46
  exponent = -4;
  while (scaled % 10 == 0) {
    scaled /= 10;
    ++exponent;
  }
  char chars[20];
  char* end = std::to_chars(chars, chars + sizeof chars, scaled).ptr;
  if (end - chars > precision) return false;
  digits.assign(chars, static_cast<std::size_t>(end - chars));
  return true;
}

// Rounds |value| to `precision` significant digits and writes it with a sign
// position and one blank after the digits; too many digits take the exponent
// form. With `shortRoute` a whole number of sixteenths takes its digits from
// the integer, otherwise every value comes through its exact expansion.
std::string FormatPlain(double value, int precision, char exponentLetter, bool shortRoute) {
  std::string text = std::signbit(value) && value != 0 ? "-" : " ";
  // No entry or computation gives these; they still print as words.
  if (std::isnan(value)) return " NAN ";
  if (std::isinf(value)) return text.append("INF ");
  std::string digits = "0";
  int exponent = 0;  // magnitude = digits x 10^exponent
  if (value != 0 &&
      !(shortRoute && SixteenthsDigits(std::fabs(value), precision, digits, exponent))) {
    Decimal kept = RoundHalfUp(ExactDecimal(std::fabs(value)), precision);
    digits = kept.digits.substr(0, static_cast<std::size_t>(precision));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    exponent = kept.point - static_cast<int>(digits.size());
  }
  int n = static_cast<int>(digits.size());
  if (exponent < -precision || exponent > precision || n + exponent > precision) {
    text += digits[0];
    if (n > 1) text.append(".").append(digits, 1);
    int shown = n - 1 + exponent;
    char power[16];
    std::snprintf(power, sizeof power, "%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    text += exponentLetter;
    text += power;
  } else if (n + exponent <= 0) {
    text.append(".").append(static_cast<std::size_t>(-(n + exponent)), '0').append(digits);
  } else {
    int whole = n + exponent;
    if (exponent >= 0) {
      text.append(digits).append(static_cast<std::size_t>(exponent), '0');
    } else {
      text.append(digits, 0, static_cast<std::size_t>(whole))
          .append(".")
          .append(digits, static_cast<std::size_t>(whole));
    }
  }
  return text.append(" ");
}

// |value| rounded half up to one decimal: its whole digits ("0" below one),
// the point and the tenths digit.
std::string OneDecimal(float value) {
  const Decimal exact = ExactDecimal(std::fabs(static_cast<double>(value)));
  Decimal kept = RoundHalfUp(exact, exact.point + 1);
  if (kept.point <= 0) return std::string("0.") + (kept.point == 0 ? kept.digits[0] : '0');
  const auto whole = static_cast<std::size_t>(kept.point);
  kept.digits.resize(whole + 1, '0');
  return kept.digits.substr(0, whole) + "." + kept.digits[whole];
}

// Below 2^24 a float times 10 is exact in double (24 + 4 bits), and so is
// the sum with 0.5: it needs at most 53 bits, except for values below 2^-30,
// whose sum lies so close above 0.5 that its rounding cannot reach 1. The
// floor of that sum is the exact value rounded half up to tenths, without
// the decimal expansion.
constexpr float ShortRouteLimit = 16777216.0f;
// Room for the whole digits of any value below ShortRouteLimit.
constexpr std::size_t WholeDigitsRoom = 8;

// The sum is positive and below 2^32, where truncation is the floor.
std::uint32_t ShortTenths(float magnitude) {
  return static_cast<std::uint32_t>(static_cast<double>(magnitude) * 10 + 0.5);
}

// A value below ShortRouteLimit through the short route: its sign, whole
// digits, point and tenths digit, built in place.
struct ShortOneDecimal {
  std::array<char, WholeDigitsRoom + 3> chars{};
  std::size_t length = 0;

  ShortOneDecimal(bool negative, float magnitude) {
    length = static_cast<std::size_t>(Put(negative, magnitude, chars.data()) - chars.data());
  }
  // The same text written at `out`: the end of it.
  static char* Put(bool negative, float magnitude, char* out) {
    const std::uint32_t tenths = ShortTenths(magnitude);
    if (negative) *out++ = '-';
    out = std::to_chars(out, out + WholeDigitsRoom, tenths / 10).ptr;
    *out++ = '.';
    *out++ = static_cast<char>('0' + tenths % 10);
    return out;
  }
  std::string_view Text() const { return {chars.data(), length}; }
  // The places before the point that the text takes: its sign and whole digits.
  int Needed() const { return static_cast<int>(length) - 2; }
};

std::string Masked(float value, int digitPositions, bool shortRoute) {
  if (!std::isfinite(value)) return std::string("%").append(PlainNumberText(value));
  const bool negative = std::signbit(value) && value != 0;
  const float magnitude = std::fabs(value);
  std::string shown;
  if (shortRoute && magnitude < ShortRouteLimit) {
    shown = ShortOneDecimal(negative, magnitude).Text();
  } else {
    shown.append(negative ? "-" : "").append(OneDecimal(value));
  }
  const int needed = static_cast<int>(shown.size()) - 2;
  if (needed <= digitPositions)
    return shown.insert(0, static_cast<std::size_t>(digitPositions - needed), ' ');
  std::string flagged = "%";
  if (needed - digitPositions < 5) return flagged.append(shown);
  const std::string plain = PlainNumberText(value);
  return flagged.append(plain, negative ? 0 : 1, plain.size() - (negative ? 1 : 2));
}

}  // namespace

std::string PlainNumberText(float value) {
  return FormatPlain(value, 7, 'E', true);
}
std::string PlainNumberText(double value) {
  return FormatPlain(value, 16, 'D', true);
}

std::string PlainNumberTextByExpansion(float value) {
  return FormatPlain(value, 7, 'E', false);
}
std::string PlainNumberTextByExpansion(double value) {
  return FormatPlain(value, 16, 'D', false);
}

std::string MaskedNumber(float value, int digitPositions) {
  return Masked(value, digitPositions, true);
}

std::string MaskedNumberByExpansion(float value, int digitPositions) {
  return Masked(value, digitPositions, false);
}

std::string_view WithoutBlanks(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  text.remove_suffix(text.size() - (text.find_last_not_of(' ') + 1));
  return text;
}

static_assert(MostShortMaskedLength == WholeDigitsRoom + 3);

char* PutMaskedNumber(float value, int digitPositions, char* out) {
  const float magnitude = std::fabs(value);
  if (!(magnitude < ShortRouteLimit)) return nullptr;
  // The places before the point: the sign and the whole digits.
  char* end = ShortOneDecimal::Put(std::signbit(value) && value != 0, magnitude, out);
  return end - out - 2 > digitPositions ? nullptr : end;
}

void AppendMaskedNumber(float value, int digitPositions, std::string& text) {
  char shown[MostShortMaskedLength];
  if (const char* end = PutMaskedNumber(value, digitPositions, shown)) {
    text.append(shown, static_cast<std::size_t>(end - shown));
    return;
  }
  text += WithoutBlanks(MaskedNumber(value, digitPositions));
}

}  // namespace qth
