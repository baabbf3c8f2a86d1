#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numbers.h"
#include "queries_parts.h"

namespace qth {
namespace {

constexpr float HalfTurnDegrees = 180;

// Each unit's length in millimetres, so that a distance in tenths of a
// kilometre converts to tenths of the unit in integers, exactly.
struct UnitRule {
  std::string_view symbol;
  std::int64_t millimetres;
};
constexpr std::array<UnitRule, 3> UnitRules{{
    {"km", 1'000'000},
    {"mi", 1'609'344},
    {"nmi", 1'852'000},
}};
constexpr std::int64_t MillimetresPerTenthKm = 100'000;
constexpr int TenthsPerUnit = 10;

const UnitRule& RuleOf(DistanceUnit unit) {
  return UnitRules[static_cast<std::size_t>(unit)];
}

constexpr std::array<std::array<std::string_view, 4>, UnitRules.size()> FigureKeys{{
    {"short_path_km", "long_path_km", "bearing_deg", "long_path_bearing_deg"},
    {"short_path_mi", "long_path_mi", "bearing_deg", "long_path_bearing_deg"},
    {"short_path_nmi", "long_path_nmi", "bearing_deg", "long_path_bearing_deg"},
}};

// A result through its mask, without the blanks that align it.
void AppendMasked(float value, int digitPositions, Arithmetic arithmetic, std::string& line) {
  if (arithmetic == Arithmetic::Shortcuts) return AppendMaskedNumber(value, digitPositions, line);
  line += WithoutBlanks(MaskedNumberByExpansion(value, digitPositions));
}

// The kilometres as the mask shows them, in tenths: the reference arithmetic reads
// them back from the exact decimal expansion.
std::int64_t ShownTenths(float km, Arithmetic arithmetic) {
  if (arithmetic == Arithmetic::Shortcuts)
    return static_cast<std::int64_t>(std::floor(double{km} * 10 + 0.5));
  std::int64_t tenths = 0;
  for (char ch : WithoutBlanks(MaskedNumberByExpansion(km, PathDigitPositions)))
    if (ch >= '0' && ch <= '9') tenths = tenths * 10 + (ch - '0');
  return tenths;
}

}  // namespace

DistanceUnit ReadDistanceUnit(std::string_view value) {
  for (std::size_t i = 0; i < UnitRules.size(); ++i)
    if (value == UnitRules[i].symbol) return static_cast<DistanceUnit>(i);
  FailUsage(Quoted(value) + ": no such unit (km, mi or nmi)");
}

std::string_view UnitSymbol(DistanceUnit unit) {
  return RuleOf(unit).symbol;
}

void AppendDistance(float km, DistanceUnit unit, Arithmetic arithmetic, std::string& line) {
  if (unit == DistanceUnit::Kilometres)
    return AppendMasked(km, PathDigitPositions, arithmetic, line);
  const std::int64_t millimetres =
      ShownTenths(km, arithmetic) * MillimetresPerTenthKm * TenthsPerUnit;
  const std::int64_t per = RuleOf(unit).millimetres;
  // Rounded half up.
  const std::int64_t tenths = (2 * millimetres + per) / (2 * per);
  line.append(std::to_string(tenths / TenthsPerUnit))
      .append(1, '.')
      .append(1, static_cast<char>('0' + tenths % TenthsPerUnit));
}

void AppendBearing(float degrees, Arithmetic arithmetic, std::string& line) {
  AppendMasked(degrees, BearingDigitPositions, arithmetic, line);
}

float LongPathBearing(float bearing) {
  return bearing < HalfTurnDegrees ? bearing + HalfTurnDegrees : bearing - HalfTurnDegrees;
}

void AppendJsonString(std::string& line, std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  line += '"';
  for (char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      line.append(1, '\\').append(1, ch);
    } else if (code < 0x20) {
      line.append("\\u00").append(1, Hex[code >> 4]).append(1, Hex[code & 15]);
    } else {
      line += ch;
    }
  }
  line += '"';
}

void Fields::Then(std::span<const std::string_view> keys) {
  assert(count_ == keys_.size());
  keys_ = keys;
  count_ = 0;
}

void Fields::Add(std::string_view value, bool quoted) {
  NextKey();
  if (quoted && format_ == Format::Json) return AppendJsonString(line_, value);
  line_ += value;
}

void Fields::AddNone() {
  NextKey();
  if (format_ == Format::Json) line_ += "null";
}

void Fields::AddDistance(float km, DistanceUnit unit, Arithmetic arithmetic) {
  NextKey();
  AppendDistance(km, unit, arithmetic, line_);
}

void Fields::AddBearing(float degrees, Arithmetic arithmetic) {
  NextKey();
  AppendBearing(degrees, arithmetic, line_);
}

void Fields::Close() {
  assert(count_ == keys_.size());
  if (format_ == Format::Json) line_ += '}';
}

// What goes before a field's value.
void Fields::NextKey() {
  const std::string_view key = keys_[count_++];
  const bool first = first_;
  first_ = false;
  if (format_ == Format::Tsv) {
    if (!first) line_ += '\t';
    return;
  }
  line_.append(first ? "{\"" : ", \"").append(key).append("\": ");
}

std::string TabJoined(std::initializer_list<std::span<const std::string_view>> groups) {
  std::string header;
  for (std::span<const std::string_view> keys : groups)
    for (std::string_view key : keys) header.append(header.empty() ? "" : "\t").append(key);
  return header;
}

std::span<const std::string_view> PathFigureKeys(DistanceUnit unit) {
  return FigureKeys[static_cast<std::size_t>(unit)];
}

void AddPathFigures(Fields& fields, const PathFigures& figures, DistanceUnit unit,
                    Arithmetic arithmetic) {
  fields.AddDistance(figures.result.shortPath, unit, arithmetic);
  fields.AddDistance(figures.result.longPath, unit, arithmetic);
  if (!figures.hasBearing) {
    fields.AddNone();
    fields.AddNone();
    return;
  }
  fields.AddBearing(figures.result.bearing, arithmetic);
  fields.AddBearing(LongPathBearing(figures.result.bearing), arithmetic);
}

char* PutKilometresText(const PathFigures& figures, char* out) {
  // Each piece's length a constant, so that no copy is called for.
  const auto put = [&out]<std::size_t Size>(const char(&piece)[Size]) {
    std::memcpy(out, piece, Size - 1);
    out += Size - 1;
  };
  const auto figure = [&out](float value, int digitPositions) {
    out = PutMaskedNumber(value, digitPositions, out);
    return out != nullptr;
  };
  put("short path ");
  if (!figure(figures.result.shortPath, PathDigitPositions)) return nullptr;
  put(" km, long path ");
  if (!figure(figures.result.longPath, PathDigitPositions)) return nullptr;
  put(" km");
  if (!figures.hasBearing) {
    put(", no bearing: the same place");
    return out;
  }
  put(", bearing ");
  if (!figure(figures.result.bearing, BearingDigitPositions)) return nullptr;
  put(" degrees, long-path bearing ");
  if (!figure(LongPathBearing(figures.result.bearing), BearingDigitPositions)) return nullptr;
  put(" degrees");
  return out;
}

void AppendPathFiguresText(const PathFigures& figures, DistanceUnit unit, Arithmetic arithmetic,
                           std::string& line) {
  if (unit == DistanceUnit::Kilometres && arithmetic == Arithmetic::Shortcuts) {
    char text[MostKilometresTextLength];
    if (const char* end = PutKilometresText(figures, text)) {
      line.append(text, static_cast<std::size_t>(end - text));
      return;
    }
  }
  const std::string_view symbol = UnitSymbol(unit);
  line.append("short path ");
  AppendDistance(figures.result.shortPath, unit, arithmetic, line);
  line.append(" ").append(symbol).append(", long path ");
  AppendDistance(figures.result.longPath, unit, arithmetic, line);
  line.append(" ").append(symbol);
  if (!figures.hasBearing) {
    line.append(", no bearing: the same place");
    return;
  }
  line.append(", bearing ");
  AppendBearing(figures.result.bearing, arithmetic, line);
  line.append(" degrees, long-path bearing ");
  AppendBearing(LongPathBearing(figures.result.bearing), arithmetic, line);
  line.append(" degrees");
}

}  // namespace qth
