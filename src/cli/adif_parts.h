// An ADIF log taken apart into its header and records, in chunks of whole
// records, without holding more than a chunk and one record of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch_parts.h"

namespace qth::cli {

// Whether a field's name, in any case, is `upper`.
inline bool AdifNameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char ch = name[i];
    if ((ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch) != upper[i]) return false;
  }
  return true;
}

// A field <NAME:LENGTH[:TYPE]>DATA, by its places in the chunk's bytes.
struct AdifField {
  std::size_t tag;                   // its '<'
  std::size_t name, nameLength;      // NAME
  std::size_t length, lengthDigits;  // LENGTH
  std::size_t data, dataLength;      // DATA, LENGTH bytes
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
  long read = 0, computed = 0, added = 0, replaced = 0, kept = 0;
  long noLocator = 0, badLocator = 0, noHome = 0;
  long refusedGrids = 0;  // locators and positions that were none, whatever followed
  long odxRecord = 0;
  std::string odxCall;
  float odxKm = -1;
  bool odxLongPath = false;
  void Add(const AdifTally& later);
};

struct AdifChunk {
  std::uint64_t offset = 0;  // of bytes[0] in the input
  std::string bytes;
  std::vector<AdifField> fields;
  std::vector<AdifPart> parts;
  // What a thread made of it.
  std::string output;
  AdifTally tally;
};

// A log that cannot be read: the message names the record and the byte.
struct AdifError {
  std::string message;
  long record;  // the record being read, from 1
};

// Reads the log in chunks. Scan reads on until the chunk under way is big
// enough to hand over (true) or the log has ended (false), and throws
// AdifError where the log is broken; Take hands over the chunk, which holds
// only whole parts, and may be called at any time.
class AdifReader {
 public:
  explicit AdifReader(InputSource& input) : input_(input) {}
  bool Scan();
  AdifChunk Take();

 private:
  bool More();
  void ScanText(std::size_t from, std::size_t to);
  bool ScanTag(std::size_t lt);
  void EndPart(AdifPart::Kind kind, std::size_t endTag, std::size_t end);
  [[noreturn]] void Fail(std::uint64_t at, const std::string& what) const;
  std::uint64_t OffsetOf(std::size_t at) const { return bufferOffset_ + at; }

  InputSource& input_;
  std::string buffer_;  // the part under way from begin_, and bytes read ahead
  std::uint64_t bufferOffset_ = 0;
  std::size_t begin_ = 0, scanned_ = 0;
  std::vector<AdifField> fields_;  // of the part under way, from begin_
  long records_ = 0;
  bool structured_ = false;  // an <EOH> or <EOR> seen
  bool ended_ = false;
  AdifChunk chunk_;
};

}  // namespace qth::cli
