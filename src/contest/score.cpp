#include <array>

#include "contest_parts.h"

namespace qth {
namespace {

// Every large square (field and square, the first four characters).
constexpr std::size_t kLargeSquares = 18 * 18 * 10 * 10;
constexpr ArcSeconds kSquareLon = 7200, kSquareLat = 3600;

std::size_t LargeSquareOf(const Position& centre) {
  const auto x = static_cast<std::size_t>((centre.lon + 648000) / kSquareLon);
  const auto y = static_cast<std::size_t>((centre.lat + 324000) / kSquareLat);
  return x * 180 + y;
}

// Upper case without blanks: "144 MHz" and "144mhz" are one band.
std::string BandKey(std::string_view band) {
  std::string key;
  for (char ch : band)
    if (ch != ' ' && ch != '\t') key += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  return key;
}

std::string UpperKey(std::string_view text) {
  std::string key(TrimBlanks(text));
  for (char& ch : key)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return key;
}

int FactorOf(const ContestRule& rule, const std::string& bandKey) {
  for (const BandFactor& entry : rule.bandFactors)
    if (BandKey(entry.band) == bandKey) return entry.factor;
  return 1;
}

}  // namespace

ContestScore::ContestScore(const ContestRule& rule) : rule_(rule), squares_(kLargeSquares) {}

ScoredContact ContestScore::Add(const Contact& contact) {
  ScoredContact scored;
  scored.record = ++summary_.contacts;
  scored.claimedPoints = contact.claimedPoints;
  const std::string band = BandKey(contact.band);
  const std::string call = UpperKey(contact.call);
  if (summary_.contacts == 1 || contact.home != home_) {
    home_ = contact.home;
    homeCentre_ = SquareCentre(contact.home);
  }
  const std::optional<Position>& home = homeCentre_;
  const auto dx = SquareCentre(contact.locator);
  if (home && dx) {
    scored.km = RuleKm(rule_, *home, *dx);
    scored.wholeKm = WholeKm(rule_.rounding, *scored.km);
  }

  auto& worked = worked_[band];
  const auto earlier = worked.find(call);
  if (call.empty()) {
    scored.zero = ZeroReason::NoCall;
  } else if (rule_.zeroMarkedDuplicates && contact.markedDuplicate) {
    scored.zero = ZeroReason::MarkedDuplicate;
  } else if (rule_.zeroRepeats && earlier != worked.end()) {
    scored.zero = ZeroReason::Duplicate;
    scored.duplicateOf = earlier->second;
  } else if (TrimBlanks(contact.locator).empty()) {
    scored.zero = ZeroReason::NoLocator;
  } else if (!dx) {
    scored.zero = ZeroReason::BadLocator;
  } else if (!home) {
    scored.zero = ZeroReason::BadHome;
  }

  if (scored.zero == ZeroReason::None) {
    // Only a contact that counts makes a later one with the same call a
    // duplicate: one the log strikes out, or without a locator, does not.
    worked.emplace(call, scored.record);
    scored.points = scored.wholeKm * FactorOf(rule_, band);
    ++summary_.valid;
    summary_.total += scored.points;
    if (auto square = squares_[LargeSquareOf(*dx)]; !square) {
      square = true;
      ++summary_.largeSquares;
    }
    if (!summary_.odx || *scored.km > summary_.odx->km)
      summary_.odx =
          Odx{scored.record, call, UpperKey(contact.locator), *scored.km, scored.wholeKm};
  }
  if (scored.zero == ZeroReason::MarkedDuplicate || scored.zero == ZeroReason::Duplicate)
    ++summary_.duplicates;
  if (scored.claimedPoints) {
    ++summary_.claimed;
    summary_.claimedTotal += *scored.claimedPoints;
  }
  if (scored.claimDiffers()) ++summary_.claimsDiffering;
  return scored;
}

std::string ContactNote(const ScoredContact& contact) {
  // By ZeroReason, in its order.
  static constexpr std::array<std::string_view, 7> kReasons = {"",
                                                               "no call",
                                                               "duplicate (marked in the log)",
                                                               "duplicate of record ",
                                                               "no locator",
                                                               "bad locator",
                                                               "bad home locator"};
  std::string note(kReasons[static_cast<std::size_t>(contact.zero)]);
  if (contact.zero == ZeroReason::Duplicate) note += std::to_string(contact.duplicateOf);
  if (contact.claimDiffers()) {
    const long long by = *contact.claimedPoints - contact.points;
    if (!note.empty()) note += "; ";
    note += "claim " + std::to_string(*contact.claimedPoints) + " differs by " +
            (by > 0 ? "+" : "") + std::to_string(by);
  }
  return note;
}

}  // namespace qth
