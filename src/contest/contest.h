// Contest scoring: a log's contacts scored by a named rule, one at a time,
// whatever the log's format. Pure code over strings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geodesy.h"

namespace qth {

// How the distance between the centres of the two locators is measured.
enum class Measure {
  Sphere,        // the spherical central angle, at the rule's km per degree
  GreatEllipse,  // this program's short path on its ellipsoid
};
// How kilometres become points.
enum class Rounding {
  FloorPlusOne,  // one point per commenced kilometre: the same square scores 1
  NearestKm,     // the nearest whole kilometre, halves up
};
struct BandFactor {
  std::string_view band;  // as a log names it, compared without case or blanks
  int factor;
};

// One scoring rule, one row of ContestRules. A contact without a valid
// locator at either end always scores 0.
struct ContestRule {
  std::string_view name;
  Measure measure;
  double kmPerDegree;  // for Measure::Sphere
  Rounding rounding;
  std::span<const BandFactor> bandFactors;  // a band not listed counts once
  bool zeroRepeats;                         // the same call again on the same band
  bool zeroMarkedDuplicates;                // a contact the log itself marks duplicate
  std::string_view definition;              // one line, for the manual and the help
};
std::span<const ContestRule> ContestRules();  // the default first
const ContestRule* FindContestRule(std::string_view name);

// One contact as a log gives it; the views need only last the call to Add.
struct Contact {
  std::string_view call;
  std::string_view locator;  // the other station's
  std::string_view home;     // the station that made the log
  std::string_view band;
  std::string_view date, time;
  std::optional<long long> claimedPoints;  // the log's own, where it has them
  bool markedDuplicate = false;
};

enum class ZeroReason { None, NoCall, MarkedDuplicate, Duplicate, NoLocator, BadLocator, BadHome };

struct ScoredContact {
  std::uint64_t record = 0;  // 1 for the log's first contact
  ZeroReason zero = ZeroReason::None;
  std::uint64_t duplicateOf = 0;  // the record that counted, for Duplicate
  std::optional<double> km;       // wherever both locators are valid
  long long wholeKm = 0;          // the km as the rule counts them
  long long points = 0;           // wholeKm times the band's factor, or 0
  std::optional<long long> claimedPoints;
  bool claimDiffers() const { return claimedPoints && *claimedPoints != points; }
};
// "duplicate of record 3", "bad locator", "claim 45 differs by +1"; empty
// for a contact scored as claimed.
std::string ContactNote(const ScoredContact& contact);

struct Odx {
  std::uint64_t record = 0;
  std::string call, locator;
  double km = 0;
  long long wholeKm = 0;
};
struct ContestSummary {
  std::uint64_t contacts = 0, valid = 0, duplicates = 0, claimsDiffering = 0;
  long long total = 0;
  std::uint64_t claimed = 0;  // contacts with a claim
  long long claimedTotal = 0;
  std::optional<Odx> odx;  // the first of the longest valid contacts
  std::uint64_t largeSquares = 0;
};

// Scores contacts one at a time, from any kind of log. Memory grows only
// with the calls kept per band for the duplicates.
class ContestScore {
 public:
  explicit ContestScore(const ContestRule& rule);
  ScoredContact Add(const Contact& contact);
  const ContestSummary& Summary() const { return summary_; }

 private:
  const ContestRule& rule_;
  ContestSummary summary_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::uint64_t>> worked_;
  std::vector<bool> squares_;
  // The home of the last contact and its centre: a log's contacts mostly
  // share one.
  std::string home_;
  std::optional<Position> homeCentre_;
};

}  // namespace qth
