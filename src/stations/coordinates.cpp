#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "numbers.h"
#include "stations.h"
#include "stations_parts.h"

namespace qth {
namespace {

constexpr std::size_t MostShownCharacters = 40;
constexpr int MostParts = 3;
// ADIF writes a location as XDDD MM.MMM; more decimals than this are no
// location any program writes.
constexpr std::size_t MostAdifMinuteDecimals = 15;
constexpr int SecondsPerMinute = 60;

// The degree limits are whole degrees.
struct AxisRules {
  const char* name;
  float degreeLimit;
  char positive, negative;
};
constexpr AxisRules LatitudeRules{"latitude", LatitudeDegreeLimit, 'N', 'S'};
constexpr AxisRules LongitudeRules{"longitude", LongitudeDegreeLimit, 'E', 'W'};
constexpr std::array<const char*, MostParts> PartNames{"degrees", "minutes", "seconds"};
constexpr std::array<ExactUnits, MostParts> ArcSecondsPerPart{3600, 60, 1};
constexpr double ArcSecondsPerDegree = 3600;

// "the latitude is above 90 degrees"
std::string AboveDegreeLimit(const AxisRules& rules) {
  return std::string("the ") + rules.name + " is above " +
         std::to_string(static_cast<int>(rules.degreeLimit)) + " degrees";
}

// "the minutes are above 59.99", the limit as the form writes it.
std::string AboveMinuteLimit(const char* partName) {
  return std::string("the ") + partName + " are above " +
         std::string(WithoutBlanks(PlainNumberText(MinuteLimit)));
}

char UpperCase(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}
bool IsLetter(char ch) {
  return UpperCase(ch) >= 'A' && UpperCase(ch) <= 'Z';
}
bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

[[noreturn]] void FailArgument(std::string_view argument, std::string_view what) {
  throw StationError{Quoted(argument).append(": ").append(what)};
}

// One of the degrees, minutes and seconds as written. Filled in whole by
// ReadPlainDecimal, and left without initial values since a coordinate
// holds three of them and is read four times a line in a batch.
struct PartText {
  std::string_view digits;
  bool point;
  std::size_t decimals;
};

// Digits with at most one decimal point, at least one digit.
bool ReadPlainDecimal(std::string_view text, PartText& part) {
  part = {text, false, 0};
  std::size_t digits = 0;
  for (char ch : text) {
    if (ch == '.') {
      if (part.point) return false;
      part.point = true;
    } else if (IsDigit(ch)) {
      ++digits;
      if (part.point) ++part.decimals;
    } else {
      return false;
    }
  }
  return digits > 0;
}

// The value the entry form would hold for these digits: the decimal value
// rounded once to single precision. A value too large for a float counts as
// infinite, which is past every limit.
float SingleValue(std::string_view digits, Arithmetic arithmetic) {
  if (arithmetic == Arithmetic::Reference) return std::strtof(std::string(digits).c_str(), nullptr);
  float value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  static_cast<void>(end);
  return error == std::errc::result_out_of_range ? HUGE_VALF : value;
}

// Digits read at once into a double: fewer than 2^53 and a power of ten
// up to 10^22, each exact, so their quotient is the decimal value rounded
// once to double precision.
constexpr int MostQuickDigits = 15;
constexpr std::array<double, MostQuickDigits + 1> QuickPowersOfTen = [] {
  std::array<double, MostQuickDigits + 1> powers{};
  double power = 1;
  for (double& each : powers) {
    each = power;
    power *= 10;
  }
  return powers;
}();
// The double's bits below a float's last place (29 of them in a normal
// float's range) holding a one and zeros: halfway between two floats.
constexpr std::uint64_t BelowFloatPlace = (std::uint64_t{1} << 29) - 1;
constexpr std::uint64_t HalfFloatPlace = std::uint64_t{1} << 28;
// 10^-k rounded once, and how many units in a double's last place the
// product of the digits with it may miss the decimal value by, and more:
// each of the two roundings misses by at most 2^-53 of the value, so the
// product by less than 2^-51.9 of it, which is less than 2.2 units of the
// product's own last place.
constexpr std::array<double, MostQuickDigits + 1> QuickInversePowers = [] {
  std::array<double, MostQuickDigits + 1> inverses{};
  for (std::size_t k = 0; k < inverses.size(); ++k) inverses[k] = 1 / QuickPowersOfTen[k];
  return inverses;
}();
constexpr std::uint64_t ProductMargin = 3;

// Up to eight digits at once, from eight bytes read together: how many of
// them begin the bytes (the first digit in the lowest byte), and `whole`
// taken on by them. Taking '0' away from each byte leaves a digit 0 to 9
// and anything else with its high bit set, after adding 0x76 if not
// before; a byte below '0' borrows from the next and one above carries into
// it, but only bytes after the first that is no digit, which are not used.
std::size_t TakeEightDigits(const char* bytes, std::uint64_t& whole) {
  static constexpr std::array<std::uint64_t, 9> Powers{
      1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
  std::uint64_t block = 0;
  for (std::size_t at = 0; at < 8; ++at)
    block |= std::uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * at);
  std::uint64_t values = block - 0x3030303030303030;
  const std::uint64_t others = (values | (values + 0x7676767676767676)) & 0x8080808080808080;
  const auto count = static_cast<std::size_t>(std::countr_zero(others) / 8);
  if (count == 0) return 0;
  // The digits moved to the top, zeros below as if leading zeros, then
  // paired, and the pairs joined, as eight digits are.
  values <<= 8 * (8 - count);
  values = values * 10 + (values >> 8);
  values = ((values & 0x000000FF000000FF) * (100 + (1000000ull << 32)) +
            ((values >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32))) >>
           32;
  whole = whole * Powers[count] + values;
  return count;
}

// `whole` x 10^-decimals rounded to single precision as SingleValue rounds
// it, by the double quotient, or nothing where it lies halfway between two
// floats.
// Rounding to nearest keeps the order and every halfway point between two
// floats is a double, so the double quotient lies on the same side of each
// of them as the decimal value, or on it; off them both round to the same
// float. The quotient is 0 or at least 10^-15, within the normal floats.
std::optional<float> DividedSingle(std::uint64_t whole, int decimals) {
  const double value =
      static_cast<double>(whole) / QuickPowersOfTen[static_cast<std::size_t>(decimals)];
  if ((std::bit_cast<std::uint64_t>(value) & BelowFloatPlace) == HalfFloatPlace)
    return std::nullopt;
  return static_cast<float>(value);
}

// The same by a product, where it lies farther than the margin from every
// halfway point between two floats: within the double's own binade those
// are 2^28 units from its floats, and the floats next to the binade's
// edges much farther, so the product and the decimal value lie between the
// same two of them and round to the same float. A product near one takes
// the quotient.
std::optional<float> QuickSingle(std::uint64_t whole, int decimals) {
  const double product =
      static_cast<double>(whole) * QuickInversePowers[static_cast<std::size_t>(decimals)];
  const std::uint64_t below = std::bit_cast<std::uint64_t>(product) & BelowFloatPlace;
  if (below - (HalfFloatPlace - ProductMargin) <= 2 * ProductMargin)
    return DividedSingle(whole, decimals);
  return static_cast<float>(product);
}

// The part exactly, in units of 10^-ExactDecimalPlaces of its own unit.
ExactUnits ExactPart(const PartText& part) {
  static constexpr auto Scales = [] {
    std::array<ExactUnits, ExactDecimalPlaces + 1> scales{};
    for (int places = 0; places <= ExactDecimalPlaces; ++places)
      scales[static_cast<std::size_t>(places)] = PowerOfTen(ExactDecimalPlaces - places);
    return scales;
  }();
  ExactUnits value = 0;
  for (char ch : part.digits)
    if (ch != '.') value = value * 10 + static_cast<ExactUnits>(ch - '0');
  return value * Scales[part.decimals];
}

// A whole limit in the units of ExactPart.
constexpr ExactUnits WholeExact(float limit) {
  return static_cast<ExactUnits>(limit) * ExactUnitsPerArcSecond;
}
// The minute and second limit, 59.99, exactly: the hundredths whose single
// precision value is the form's limit.
constexpr int MinuteLimitHundredths = 5999;
static_assert(static_cast<float>(MinuteLimitHundredths) / 100 == MinuteLimit);
constexpr ExactUnits ExactMinuteLimit = MinuteLimitHundredths * PowerOfTen(ExactDecimalPlaces - 2);

ExactUnits ExactArcSeconds(float degrees, float minutes) {
  return (static_cast<ExactUnits>(degrees) * ArcSecondsPerPart[0] +
          static_cast<ExactUnits>(minutes) * ArcSecondsPerPart[1]) *
         ExactUnitsPerArcSecond;
}

struct Hemisphere {
  std::string_view body;  // the text before the letter
  std::optional<char> letter;
};

Hemisphere SplitHemisphere(std::string_view text, const AxisRules& rules,
                           std::string_view argument) {
  if (text.empty() || !IsLetter(text.back())) return {text, std::nullopt};
  const char letter = UpperCase(text.back());
  if (letter != rules.positive && letter != rules.negative) {
    const bool otherAxis = letter == 'N' || letter == 'S' || letter == 'E' || letter == 'W';
    FailArgument(argument, otherAxis
                               ? std::string("a ") + rules.name + " takes " + rules.positive +
                                     " or " + rules.negative + ", not " + letter
                               : std::string("no hemisphere letter ") + letter + " (N, S, E or W)");
  }
  return {text.substr(0, text.size() - 1), letter};
}

struct Parts {
  std::array<PartText, MostParts> part;
  int count = 0;
};

Parts SplitParts(std::string_view body, std::string_view argument) {
  Parts parts;
  for (;;) {
    const std::size_t colon = body.find(':');
    if (parts.count == MostParts) FailArgument(argument, "more than degrees, minutes and seconds");
    const std::string_view text = body.substr(0, colon);
    const char* name = PartNames[static_cast<std::size_t>(parts.count)];
    if (text.empty()) FailArgument(argument, std::string("the ") + name + " are missing");
    PartText& part = parts.part[static_cast<std::size_t>(parts.count++)];
    if (!ReadPlainDecimal(text, part))
      FailArgument(argument, std::string("the ") + name +
                                 " are not a plain decimal number (digits, at most one point)");
    if (part.decimals > ExactDecimalPlaces)
      FailArgument(argument, std::string("the ") + name + " have more than " +
                                 std::to_string(ExactDecimalPlaces) + " decimal places");
    if (colon == std::string_view::npos) break;
    body.remove_prefix(colon + 1);
  }
  for (int i = 0; i + 1 < parts.count; ++i)
    if (parts.part[static_cast<std::size_t>(i)].point)
      FailArgument(argument, "a decimal point only in the last part given");
  return parts;
}

bool IsHemisphereLetter(char ch) {
  const char upper = UpperCase(ch);
  return upper == 'N' || upper == 'S' || upper == 'E' || upper == 'W';
}
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// The signs that people paste after degrees, minutes and seconds: the
// degree sign and the ordinal indicator often typed for it, primes and the
// apostrophes and quotation marks that stand in for them. Two apostrophes
// come before one.
struct Mark {
  std::string_view text;
  int part;
};
constexpr std::array<Mark, 9> Marks{{
    {"\u00b0", 0},  // °
    {"\u00ba", 0},  // º
    {"''", 2},
    {"\u2033", 2},  // ″
    {"\u201d", 2},  // ”
    {"\"", 2},
    {"\u2032", 1},  // ′
    {"\u2019", 1},  // ’
    {"'", 1},
}};

// The mark at the start of `text`, if any, taken off it.
std::optional<int> TakeMark(std::string_view& text) {
  for (const Mark& mark : Marks)
    if (text.starts_with(mark.text)) {
      text.remove_prefix(mark.text.size());
      return mark.part;
    }
  return std::nullopt;
}

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

bool BeginsAdifStyle(std::string_view text) {
  return text.size() > 1 && IsHemisphereLetter(text[0]) && (IsDigit(text[1]) || text[1] == '.');
}

// Whether a coordinate is written otherwise than D[:M[:S]] and a letter:
// with signs, blanks or its hemisphere letter first.
bool NeedsRewriting(std::string_view text) {
  if (BeginsAdifStyle(text)) return true;
  for (char ch : text)
    if (IsBlank(ch) || ch == '\'' || ch == '"' || static_cast<unsigned char>(ch) >= 0x80)
      return true;
  return false;
}

// "51°30'30\"N", "51° 30.5′ N", "N051 30.500" (the hemisphere first, as
// logs write it) and "51.5 N" in the form D:M:S and the letter, which the
// rest of the reading takes. A part without a sign is the one after the
// last.
std::string Rewritten(std::string_view text, std::string_view argument) {
  std::string rewritten;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    rewritten += text[0];
    text.remove_prefix(1);
  }
  std::optional<char> letter;
  if (BeginsAdifStyle(text)) {
    letter = text[0];
    text.remove_prefix(1);
  }
  std::array<std::string_view, MostParts> parts;
  int next = 0;
  for (SkipBlanks(text); !text.empty(); SkipBlanks(text)) {
    if (IsLetter(text[0])) {
      if (letter || text.size() > 1) break;
      letter = text[0];
      text.remove_prefix(1);
      break;
    }
    std::size_t length = 0;
    while (length < text.size() && (IsDigit(text[length]) || text[length] == '.')) ++length;
    if (length == 0) break;
    const std::string_view number = text.substr(0, length);
    text.remove_prefix(length);
    const int part = TakeMark(text).value_or(next);
    if (part < next || part >= MostParts)
      FailArgument(argument, "degrees, minutes and seconds out of order");
    parts[static_cast<std::size_t>(part)] = number;
    next = part + 1;
  }
  if (!text.empty() || next == 0)
    FailArgument(argument, "not a coordinate (degrees, minutes and seconds, then N, S, E or W)");
  for (int i = 0; i < next; ++i) {
    const std::string_view part = parts[static_cast<std::size_t>(i)];
    rewritten.append(i > 0 ? ":" : "").append(part.empty() ? "0" : part);
  }
  if (letter) rewritten += *letter;
  return rewritten;
}

// The parts whose signs a text holds, one bit a part, degrees lowest.
unsigned MarkedParts(std::string_view text) {
  unsigned parts = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view rest = text.substr(i);
    if (const auto part = TakeMark(rest)) parts |= 1u << *part;
  }
  return parts;
}
constexpr unsigned DegreesMarked = 1;

bool EndsWithComma(std::string_view word) {
  return !word.empty() && word.back() == ',';
}
std::string_view WithoutComma(std::string_view word) {
  return EndsWithComma(word) ? word.substr(0, word.size() - 1) : word;
}

// "N", "s,": a hemisphere letter standing apart from its number.
bool IsLoneLetter(std::string_view word) {
  word = WithoutComma(word);
  return word.size() == 1 && IsHemisphereLetter(word[0]);
}

bool IsPlainNumber(std::string_view word) {
  PartText part;
  return ReadPlainDecimal(WithoutComma(word), part);
}

// Whether a word may be part of a coordinate written with blanks or
// signs, or of a position written with a blank after its comma; the words
// of any other query are taken as they are.
bool MayBePasted(std::string_view word) {
  return NeedsRewriting(word) || IsLoneLetter(word) || word.starts_with(',') || EndsWithComma(word);
}

// Whether `next` goes on with the coordinate begun in `group`: its
// hemisphere letter, a later part with its sign (51° 30.5′), or the minutes
// after degrees written hemisphere first (N051 30.500). What the group's
// whole text would tell, its signs and whether it holds a blank, comes with
// it, kept up as it grew, so that a line's words cost their length once.
bool Continues(std::string_view group, unsigned groupParts, bool groupBlank,
               std::string_view next) {
  if (EndsWithComma(group) || IsLetter(group.back())) return false;
  const bool adif = BeginsAdifStyle(group) && !groupBlank;
  if (adif && IsPlainNumber(next)) return true;
  const char first = group[0];
  const bool number = IsDigit(first) || first == '.' || first == '-' || first == '+' || adif;
  if (!number) return false;
  if (IsLoneLetter(next)) return true;
  const unsigned nextParts = MarkedParts(next);
  return groupParts != 0 && IsDigit(next[0]) && nextParts != 0 && (nextParts & DegreesMarked) == 0;
}

// ADIF's XDDD MM.MMM, however it is come by: the hemisphere letter, the
// degrees, blanks, the minutes and maybe their fraction, nothing else.
bool IsDegreesThenMinutes(std::string_view text) {
  if (!BeginsAdifStyle(text)) return false;
  std::size_t i = 1;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == 1 || i == text.size() || text[i] != ' ') return false;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t minutes = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == minutes) return false;
  if (i + 1 < text.size() && text[i] == '.' && IsDigit(text[i + 1])) i += 2;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i == text.size();
}

// The minutes' fraction becomes seconds exactly, and the D:M:S and letter
// made of it is read as written; the minutes are below 60 to the last of
// ADIF's three decimals (59.999 is 59 minutes 59.94 seconds).
Coordinate ReadDegreesThenMinutes(std::string_view text, Axis axis, std::string_view argument,
                                  Arithmetic arithmetic) {
  const auto refuse = [argument] {
    throw StationError{Quoted(argument) + ": no ADIF location (XDDD MM.MMM)"};
  };
  if (text.size() < 2) refuse();
  const char letter = text[0];
  std::size_t i = 1;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view degrees = text.substr(1, i - 1);
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t minutesAt = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view minutes = text.substr(minutesAt, i - minutesAt);
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    fraction = text.substr(i + 1);
    i = text.size();
    if (fraction.empty() || fraction.size() > MostAdifMinuteDecimals ||
        !std::all_of(fraction.begin(), fraction.end(), IsDigit))
      refuse();
  }
  if (degrees.empty() || minutes.empty() || i != text.size() || degrees.size() == text.size())
    refuse();
  std::string written;
  written.append(degrees).append(1, ':').append(minutes);
  if (!fraction.empty()) {
    // f / 10^k minutes are 6 f / 10^(k-1) seconds.
    std::uint64_t sixfold = 0;
    for (char ch : fraction) sixfold = sixfold * 10 + static_cast<std::uint64_t>(ch - '0');
    sixfold *= SecondsPerMinute / 10;
    std::string digits = std::to_string(sixfold);
    const std::size_t places = fraction.size() - 1;
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    const std::string_view all = digits;
    written.append(1, ':').append(all.substr(0, all.size() - places));
    if (places > 0) written.append(1, '.').append(all.substr(all.size() - places));
  }
  written += letter;
  return ReadCoordinate(written, axis, argument, arithmetic);
}

}  // namespace

std::string Quoted(std::string_view argument) {
  return QuotedText(argument, MostShownCharacters);
}

bool IsNonNumberWord(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  const auto spelled = [word](std::string_view name) {
    if (word.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (UpperCase(word[i]) != UpperCase(name[i])) return false;
    return true;
  };
  return spelled("nan") || spelled("inf") || spelled("infinity");
}

// A hemisphere letter before a digit begins a coordinate (N051 30.500); no
// locator has a digit second.
bool IsLocatorWord(std::string_view word) {
  return !word.empty() && IsLetter(word[0]) && !IsNonNumberWord(word) && !BeginsAdifStyle(word);
}

bool IsDecimalComma(std::string_view word) {
  const std::size_t comma = word.find(',');
  if (comma == std::string_view::npos) return false;
  std::string_view before = word.substr(0, comma), after = word.substr(comma + 1);
  if (!before.empty() && (before[0] == '-' || before[0] == '+')) before.remove_prefix(1);
  if (!after.empty() && IsHemisphereLetter(after.back())) after.remove_suffix(1);
  while (!after.empty() && IsBlank(after.back())) after.remove_suffix(1);
  // Digits on both sides, and before the comma maybe the colons of degrees
  // and minutes.
  const auto digitsBetween = [](std::string_view text, bool colons) {
    for (char ch : text)
      if (!IsDigit(ch) && !(colons && ch == ':')) return false;
    return !text.empty() && IsDigit(text.front()) && IsDigit(text.back());
  };
  return digitsBetween(before, true) && digitsBetween(after, false);
}

Coordinate ReadCoordinate(std::string_view text, Axis axis, std::string_view argument,
                          Arithmetic arithmetic) {
  const AxisRules& rules = axis == Axis::Latitude ? LatitudeRules : LongitudeRules;
  if (IsNonNumberWord(text)) FailArgument(argument, "not a number");
  if (IsDegreesThenMinutes(text)) return ReadDegreesThenMinutes(text, axis, argument, arithmetic);
  std::string rewritten;
  if (NeedsRewriting(text)) text = rewritten = Rewritten(text, argument);
  Coordinate coordinate;
  const bool signedText = !text.empty() && (text[0] == '-' || text[0] == '+');
  const bool minus = signedText && text[0] == '-';
  if (signedText) text.remove_prefix(1);
  const Hemisphere hemisphere = SplitHemisphere(text, rules, argument);
  if (signedText && hemisphere.letter)
    FailArgument(argument, "a sign or a hemisphere letter, not both");
  const Parts parts = SplitParts(hemisphere.body, argument);
  if (parts.count > 1 && !hemisphere.letter)
    FailArgument(argument, "minutes and seconds need a hemisphere letter after them");

  // Each part within its limit both as the entry form holds it and exactly
  // as written, so that digits beyond single precision never slip a value
  // past a limit (180.00000000000000000001 is no longitude at any length).
  std::array<float, MostParts> values{};
  std::array<ExactUnits, MostParts> exact{};
  for (int i = 0; i < parts.count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const auto above = [&] {
      FailArgument(argument, i == 0 ? AboveDegreeLimit(rules) : AboveMinuteLimit(PartNames[index]));
    };
    values[index] = SingleValue(parts.part[index].digits, arithmetic);
    if (values[index] > (i == 0 ? rules.degreeLimit : MinuteLimit)) above();
    // Within the single-precision limit the whole digits are few enough to
    // be held exactly.
    exact[index] = ExactPart(parts.part[index]);
    if (exact[index] > (i == 0 ? WholeExact(rules.degreeLimit) : ExactMinuteLimit)) above();
  }
  coordinate.negative = signedText ? minus : hemisphere.letter == rules.negative;
  // Latitudes stop short of the pole, where bearings lose their meaning, as
  // they do in the entry form. The form's single precision takes a latitude
  // just below 90 degrees for 90 and caps it; the digits as written keep it
  // below the pole for the finer locators.
  const bool atPole = axis == Axis::Latitude && exact[0] == WholeExact(PoleDegrees);
  if (atPole && (exact[1] > 0 || exact[2] > 0))
    FailArgument(argument, AboveDegreeLimit(LatitudeRules));
  if (axis == Axis::Latitude && values[0] == PoleDegrees) {
    coordinate.degrees = CappedDegrees;
    coordinate.minutes = CappedMinutes;
  } else {
    coordinate.degrees = values[0];
    coordinate.minutes = values[1];
    coordinate.seconds = values[2];
  }
  if (atPole) {
    coordinate.exact = ExactArcSeconds(CappedDegrees, CappedMinutes);
    return coordinate;
  }
  for (std::size_t i = 0; i < MostParts; ++i) coordinate.exact += exact[i] * ArcSecondsPerPart[i];
  return coordinate;
}

Coordinate ReadAdifCoordinate(std::string_view text, Axis axis, Arithmetic arithmetic) {
  return ReadDegreesThenMinutes(text, axis, text, arithmetic);
}

// A float of degrees has 24 significant bits and 3600 has 8 above its
// trailing zeros, so their product in double precision is exact: the
// seconds of arc that FormArcSeconds gives for degrees alone.
std::optional<ArcSeconds> PlainDegreesArcSeconds(std::string_view word, Axis axis) {
  std::size_t length = 0;
  ArcSeconds read = 0;
  if (!PlainDegreesPrefix(word, axis, length, read) || length != word.size()) return std::nullopt;
  return read;
}

bool PlainDegreesPrefix(std::string_view text, Axis axis, std::size_t& length,
                        ArcSeconds& arcSeconds) {
  const float limit = axis == Axis::Latitude ? LatitudeDegreeLimit : LongitudeDegreeLimit;
  // Signs are as common as none: taken without a branch.
  const char lead = text.empty() ? '\0' : text[0];
  const bool minus = lead == '-';
  const bool signedText = minus || lead == '+';
  // The digits' value wraps past 19 of them, which are refused anyway.
  std::uint64_t whole = 0;
  std::size_t i = static_cast<std::size_t>(signedText);
  const std::size_t first = i;
  const auto digits = [&whole, &i, text] {
    while (text.size() - i >= 8) {
      const std::size_t taken = TakeEightDigits(text.data() + i, whole);
      i += taken;
      if (taken < 8) return;
    }
    for (; i < text.size() && IsDigit(text[i]); ++i)
      whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
  };
  digits();
  const std::size_t wholeDigits = i - first;
  std::size_t decimals = 0;
  if (i < text.size() && text[i] == '.') {
    const std::size_t point = ++i;
    digits();
    decimals = i - point;
  }
  const std::size_t count = wholeDigits + decimals;
  length = i;
  if (count == 0 || count > MostQuickDigits) return false;
  std::optional<float> value = QuickSingle(whole, static_cast<int>(decimals));
  if (!value) value = SingleValue(text.substr(first, i - first), Arithmetic::Shortcuts);
  if (!(*value < limit)) return false;
  const ArcSeconds magnitude = static_cast<double>(*value) * ArcSecondsPerDegree;
  arcSeconds =
      std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | std::uint64_t{minus} << 63);
  return true;
}

ArcSeconds FormArcSeconds(const Coordinate& coordinate) {
  const ArcSeconds magnitude =
      DmsToArcSeconds(coordinate.degrees, coordinate.minutes, coordinate.seconds);
  return coordinate.negative ? -magnitude : magnitude;
}

std::string ReadLocator(std::string_view argument) {
  if (!IsLocatorLength(argument.size()))
    FailArgument(argument,
                 "a locator has 4, 6, 8 or 10 characters, not " + std::to_string(argument.size()));
  const std::size_t bad = FirstBadLocatorCharacter(argument);
  if (bad < argument.size()) {
    const LocatorLevel& level = LocatorLevels[bad / 2];
    const char last = static_cast<char>(level.base + level.digits - 1);
    FailArgument(argument, "character " + std::to_string(bad + 1) + " must be " +
                               (level.base == '0' ? "a digit " : "a letter ") + level.base +
                               " to " + last);
  }
  std::string locator(argument);
  for (char& ch : locator) ch = UpperCase(ch);
  return locator;
}

std::size_t FirstBadLocatorCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const LocatorLevel& level = LocatorLevels[i / 2];
    const char ch = UpperCase(text[i]);
    if (ch < level.base || ch > static_cast<char>(level.base + level.digits - 1)) return i;
  }
  return text.size();
}

}  // namespace qth

namespace qth {

std::span<const std::string_view> PastedWords::Of(std::span<const std::string_view> words) {
  bool pasted = false;
  for (std::string_view word : words) pasted = pasted || MayBePasted(word);
  if (!pasted) return words;
  text_.clear();
  pieces_.clear();
  for (std::string_view word : words) {
    // An empty word is kept, to be refused by name.
    if (word.empty()) Add(word);
    for (std::size_t i = 0; i < word.size();) {
      while (i < word.size() && IsBlank(word[i])) ++i;
      const std::size_t start = i;
      while (i < word.size() && !IsBlank(word[i])) ++i;
      if (i > start) Add(word.substr(start, i - start));
    }
  }
  words_.clear();
  for (const Piece& piece : pieces_) words_.push_back(View(piece));
  return words_;
}

// The parts of one coordinate glued with a blank between them, the two sides
// of a comma without one. No sign spans a blank or a comma, so the signs of
// the glued text are those of its pieces.
void PastedWords::Add(std::string_view piece) {
  const unsigned parts = MarkedParts(piece);
  if (!pieces_.empty() && !piece.empty()) {
    Piece& group = pieces_.back();
    const std::string_view last = View(group);
    if (!last.empty()) {
      if (Continues(last, group.marks, group.blank, piece)) return Append(" ", piece, parts);
      if (EndsWithComma(last) || piece.starts_with(',')) return Append("", piece, parts);
    }
  }
  pieces_.push_back({text_.size(), 0, 0, false});
  Append("", piece, parts);
}

void PastedWords::Append(std::string_view glue, std::string_view piece, unsigned parts) {
  text_.append(glue).append(piece);
  Piece& group = pieces_.back();
  group.length += glue.size() + piece.size();
  group.marks |= parts;
  group.blank = group.blank || !glue.empty();
}

// The pieces are kept as places in one buffer, which may move as it grows.
std::string_view PastedWords::View(const Piece& piece) const {
  return std::string_view(text_).substr(piece.start, piece.length);
}

}  // namespace qth
