#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console.h"

namespace qth {
namespace {

// Rounds |value| to `precision` significant digits, the first dropped digit
// deciding (5 or more rounds up), and writes it with a sign position and
// one blank after the digits; too many digits take the exponent form.
std::string FormatPlain(double value, int precision, char exponentLetter) {
  std::string text = std::signbit(value) && value != 0 ? "-" : " ";
  // No entry or computation gives these; they still print as words.
  if (std::isnan(value)) return " NAN ";
  if (std::isinf(value)) return text.append("INF ");
  double magnitude = std::fabs(value);
  std::string digits = "0";
  int exponent = 0;  // magnitude = digits x 10^exponent
  if (magnitude != 0) {
    // Every binary value has a finite decimal expansion; 800 digits hold it
    // whole, so the digit that decides the rounding is exact.
    char buffer[1024];
    int length = std::snprintf(buffer, sizeof buffer, "%.800e", magnitude);
    std::string_view printed(buffer, static_cast<std::size_t>(length));
    std::size_t e = printed.find('e');
    std::string all(printed.substr(0, 1));
    all += printed.substr(2, e - 2);
    int leadExponent = std::atoi(buffer + e + 1);
    std::string kept = all.substr(0, precision);
    if (all[precision] >= '5') {
      int i = precision - 1;
      while (i >= 0 && kept[i] == '9') kept[i--] = '0';
      if (i < 0) {
        kept.insert(kept.begin(), '1');
        kept.pop_back();
        ++leadExponent;
      } else {
        ++kept[i];
      }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    digits = kept;
    exponent = leadExponent - static_cast<int>(digits.size()) + 1;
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
      text.append(digits, 0, whole).append(".").append(digits, whole);
    }
  }
  return text.append(" ");
}

}  // namespace

std::string PlainNumberText(float value) {
  return FormatPlain(value, 7, 'E');
}
std::string PlainNumberText(double value) {
  return FormatPlain(value, 16, 'D');
}

}  // namespace qth
