// An ADIF log taken apart into its header and records, in chunks of whole
// records, without holding more than a chunk and one record of it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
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

// The names a reading looks for, upper case and each once (at most 64, of
// at most 24 characters), found for a field's name in any case by one
// look-up: a name is taken as three words of eight bytes, each byte of a
// letter compared without its case bit, and placed in a table of twice as
// many places by its length and first word; the name of that place is
// compared with it, and the next only where two names came to the same
// place. Most names not in the list are turned away before that, by their
// length and first byte.
class AdifNames {
 public:
  static constexpr int None = -1;
  static constexpr std::size_t Most = 64, Longest = 24;
  constexpr explicit AdifNames(std::span<const std::string_view> upper) {
    for (std::size_t n = 0; n < upper.size() && n < Most; ++n) {
      const std::string_view name = upper[n];
      if (name.empty() || name.size() > Longest)
        throw std::length_error("a name read is empty or longer than 24 characters");
      Known& known = known_[n];
      known.length = name.size();
      std::array<char, Longest> text{}, mask{};
      for (std::size_t i = 0; i < name.size(); ++i) {
        text[i] = name[i];
        mask[i] = static_cast<char>(name[i] >= 'A' && name[i] <= 'Z' ? CaseFree : 0xff);
      }
      known.words = Words(text.data());
      known.masks = Words(mask.data());
      std::size_t slot = Slot(known.words[0], name.size());
      while (table_[slot] != None) slot = (slot + 1) % TableSize;
      table_[slot] = static_cast<std::int8_t>(n);
      firsts_[name.size()] |= FirstBit(name[0]);
      longest_ = std::max(longest_, name.size());
    }
  }
  // The place of the name of `length` bytes at `name`, in any case, in
  // the list; None for a name not in it. The bytes up to `end` may be
  // read, in words, past the name.
  constexpr int Find(const char* name, std::size_t length, const char* end) const {
    if (length == 0 || length > longest_ || (firsts_[length] & FirstBit(name[0])) == 0) return None;
    std::array<char, Longest> copy{};
    if (end - name < static_cast<std::ptrdiff_t>(Longest)) {
      for (std::size_t i = 0; i < length; ++i) copy[i] = name[i];
      name = copy.data();
    }
    const std::array<std::uint64_t, 3> words = Words(name);
    for (std::size_t slot = Slot(words[0], length);; slot = (slot + 1) % TableSize) {
      const int n = table_[slot];
      if (n == None) return None;
      const Known& known = known_[static_cast<std::size_t>(n)];
      if (known.length == length && (words[0] & known.masks[0]) == known.words[0] &&
          (words[1] & known.masks[1]) == known.words[1] &&
          (words[2] & known.masks[2]) == known.words[2])
        return n;
    }
  }

 private:
  static constexpr std::size_t TableSize = 2 * Most;
  // A letter's byte without the bit that makes it lower case.
  static constexpr unsigned char CaseFree = 0xdf;
  struct Known {
    std::size_t length = 0;
    std::array<std::uint64_t, 3> words{}, masks{};  // of the name, zero past its end
  };
  static constexpr std::array<std::uint64_t, 3> Words(const char* bytes) {
    std::array<std::uint64_t, 3> words{};
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
      std::memcpy(words.data(), bytes, Longest);
      return words;
    }
    for (std::size_t i = 0; i < Longest; ++i)
      words[i / 8] |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i % 8));
    return words;
  }
  // The first word's bytes of the name, without their case bits.
  static constexpr std::size_t Slot(std::uint64_t first, std::size_t length) {
    const std::uint64_t kept =
        length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
    const std::uint64_t folded = first & kept & 0xdfdfdfdfdfdfdfdf;
    return static_cast<std::size_t>(((folded + length) * 0x9e3779b97f4a7c15) >> 57) % TableSize;
  }
  // A name's first byte by its five low bits, which a letter's case does
  // not change: a name whose length and first byte no known name shares is
  // not looked up.
  static constexpr std::uint32_t FirstBit(char first) {
    return std::uint32_t{1} << (static_cast<unsigned char>(first) & 0x1f);
  }
  std::array<std::uint32_t, Longest + 1> firsts_{};
  std::array<Known, Most> known_{};
  std::array<std::int8_t, TableSize> table_ = Empty();
  std::size_t longest_ = 0;
  static constexpr std::array<std::int8_t, TableSize> Empty() {
    std::array<std::int8_t, TableSize> table{};
    table.fill(None);
    return table;
  }
};

// A field <NAME:LENGTH[:TYPE]>DATA, by its places in the chunk's bytes.
struct AdifField {
  std::size_t tag;                   // its '<'
  std::size_t name, nameLength;      // NAME
  std::size_t length, lengthDigits;  // LENGTH
  std::size_t data, dataLength;      // DATA, LENGTH bytes
  int known = AdifNames::None;       // its place among the names read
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
    // A record's contact, its call copied only where it is the farthest.
    void Offer(long contact, std::string_view contactCall, float contactKm, bool contactLongPath);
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
  // The farthest contact on a band, none yet for a band not seen before.
  Odx& OnBand(std::string_view band);
  // The same for a band in any case, kept in lower case.
  Odx& OnBandInAnyCase(std::string_view band);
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
  bool ended_ = false;
};

}  // namespace qth::logs
