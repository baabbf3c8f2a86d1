// An ADIF log taken apart into its header and records, in chunks of whole
// records, without holding more than a chunk and one record of it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline.h"
#include "queries.h"

namespace qth::logs {

constexpr char AdifUpper(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Whether a field's name, in any case, is `upper`.
constexpr bool AdifNameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (AdifUpper(name[i]) != upper[i]) return false;
  return true;
}

// The names a reading looks for, upper case and each once (at most 64),
// found for a field's name in any case by one look-up: a table of twice
// as many places, a name placed by its length and three of its letters,
// and the name of that place compared with it, the next place only where
// two names came to the same one.
class AdifNames {
 public:
  static constexpr int None = -1;
  static constexpr std::size_t Most = 64;
  constexpr explicit AdifNames(std::span<const std::string_view> upper) : names_(upper) {
    table_.fill(None);
    for (std::size_t n = 0; n < upper.size() && n < Most; ++n) {
      std::size_t slot = Slot(upper[n]);
      while (table_[slot] != None) slot = (slot + 1) % TableSize;
      table_[slot] = static_cast<std::int8_t>(n);
      longest_ = std::max(longest_, upper[n].size());
    }
  }
  std::size_t size() const { return names_.size(); }
  // The place of `name`, in any case, in the list; None for a name not in
  // it.
  constexpr int Find(std::string_view name) const {
    if (name.empty() || name.size() > longest_) return None;
    for (std::size_t slot = Slot(name);; slot = (slot + 1) % TableSize) {
      const int n = table_[slot];
      if (n == None || AdifNameIs(name, names_[static_cast<std::size_t>(n)])) return n;
    }
  }

 private:
  static constexpr std::size_t TableSize = 2 * Most;
  static constexpr std::size_t Slot(std::string_view name) {
    const auto letter = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(AdifUpper(name[i])));
    };
    return (name.size() * 7 + letter(0) * 31 + letter(name.size() / 2) * 5 +
            letter(name.size() - 1)) %
           TableSize;
  }
  std::span<const std::string_view> names_;
  std::array<std::int8_t, TableSize> table_{};
  std::size_t longest_ = 0;
};

// A field <NAME:LENGTH[:TYPE]>DATA, by its places in the chunk's bytes.
struct AdifField {
  std::size_t tag;                   // its '<'
  std::size_t name, nameLength;      // NAME
  std::size_t length, lengthDigits;  // LENGTH
  std::size_t data, dataLength;      // DATA, LENGTH bytes
  int known;                         // its place among the names read, or AdifNames::None
};

// The header (up to its <EOH>), a record (up to its <EOR>), or what
// follows the last of them; each part begins where the one before ended.
struct AdifPart {
  enum Kind { Header, Record, Tail } kind;
  long number;  // of a record, from 1
  std::size_t begin, end;
  std::size_t endTag;  // a record's <EOR>
  std::size_t firstField, fieldCount;
};

// The per-record tallies of a chunk, added up in order for the summary.
struct AdifTally {
  // Why a record got no path, each reason counted with the first few of
  // its records.
  enum Reason { NoLocator, Placeholder, TooCoarse, BadLocator, NoHome, ReasonCount };
  struct Records {
    long count = 0;           // of things, a record may hold two
    long records = 0;         // that hold them
    long last = 0;            // the record noted last
    std::vector<long> first;  // record numbers, the first few
    void Note(long record);
    void Add(const Records& later, long recordsBefore);
  };
  // The farthest contact, the first of equally far ones.
  struct Odx {
    long record = 0;
    std::string call;
    float km = -1;
    bool longPath = false;
    void Offer(const Odx& contact, long recordsBefore);
  };
  long read = 0, computed = 0, added = 0, replaced = 0, kept = 0;
  long gridsAdded = 0, myGridsAdded = 0;
  std::array<Records, ReasonCount> left;
  Records refused;           // locators and positions that were none, whatever followed
  Records contradictions;    // a position outside the record's own grid
  Records homePlaceholders;  // MY_ placeholders, --from or the home station taken
  Odx odx;
  std::vector<std::pair<std::string, Odx>> bands;  // by BAND, or the band of FREQ
  void OfferOnBand(std::string_view band, const Odx& contact, long recordsBefore);
  // Record numbers in `later` count from recordsBefore + 1 here.
  void Add(const AdifTally& later, long recordsBefore);
};

// Where a chunk of the log cannot be read: the byte, counted in the chunk,
// and what is wrong there.
struct AdifFault {
  std::size_t at;
  std::string what;
};

// A piece of the log that ends, as far as the splitting could tell, right
// after an <EOR>, and what a thread made of it. Its parts and record
// numbers count from its own start, which the splitting took for the start
// of a record: where a field's data held "<EOR>" that was wrong, and what
// follows the last whole part is read again with the next chunk.
struct AdifChunk {
  std::uint64_t offset = 0;  // of bytes[0] in the input
  std::string bytes;
  bool last = false;  // the end of the log
  std::vector<AdifField> fields;
  std::vector<AdifPart> parts;
  std::size_t complete = 0;  // the bytes up to the end of the last whole part
  long records = 0;
  bool structured = false;  // an <EOH> or <EOR> in it
  std::optional<AdifFault> fault;
  std::string output;
  AdifTally tally;
  // Empty again, keeping the room it had: chunks are used over and over,
  // so that no thread allocates what another frees.
  void Reset();
};

// Takes a chunk apart, up to its first fault. In the last chunk what
// follows the last part is its tail, or a fault when it holds fields; in
// any other what follows is left for the next. Of a part's fields only
// those its reading needs are listed, in their order: its first, the first
// of each of the names `wanted`, and its last; so a record of a million
// fields costs as little to list as one of ten.
void ReadAdifParts(AdifChunk& chunk, const AdifNames& wanted);

// No record of a log comes near this; holding more of one would only let a
// broken length or a file that is no log fill the memory.
inline constexpr std::size_t MostPartBytes = 16 * 1024 * 1024;
inline constexpr std::string_view MostPartText = "16 MiB";
// A spare chunk keeps the room of no more than this, about a few chunks'.
inline constexpr std::size_t MostSpareBytes = 1024 * 1024;

// Cuts the input into chunks right after an "<EOR>" or an "<EOH>" in any
// case, once a chunk is big enough, reading nothing twice. Next hands over the next
// chunk, the last one at the end of the input (false after it); Ready what
// can go now without reading on, for a pause in the input.
class AdifSplitter {
 public:
  explicit AdifSplitter(InputSource& input) : input_(input) {}
  bool Next(AdifChunk& chunk);
  bool Ready(AdifChunk& chunk);

 private:
  void HandOver(std::size_t end, bool last, AdifChunk& chunk);
  std::size_t LastSplit();

  InputSource& input_;
  std::string pending_;
  std::uint64_t offset_ = 0;  // of pending_[0]
  std::size_t searched_ = 0;  // no split before this in pending_
  std::vector<char> block_;
  bool ended_ = false;
};

}  // namespace qth::logs
