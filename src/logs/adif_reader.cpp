#include <algorithm>
#include <array>
#include <cstdint>

#include "adif_parts.h"

namespace qth::logs {
namespace {

// Input taken in pieces of this size.
constexpr std::size_t ReadBlock = 64 * 1024;
// A chunk is handed over once it holds this much: enough work to outweigh
// the handing over, little enough that a few chunks a thread stay small.
constexpr std::size_t ChunkBytes = 64 * 1024;
// <NAME:LENGTH:TYPE> with the longest name any log uses and room to spare.
constexpr std::size_t MostTagBytes = 256;
// Nine digits after any zeros, so that no length overflows on its way to
// being refused.
constexpr std::size_t MostLengthDigits = 9;
constexpr std::string_view EndOfRecord = "<EOR>";

// The bytes a field's name may hold, one flag a byte, so that a name is
// read at one look-up a letter.
constexpr std::array<bool, 256> NameCharacters = [] {
  std::array<bool, 256> table{};
  for (int code = '!'; code < 0x7f; ++code) {
    const char ch = static_cast<char>(code);
    table[static_cast<std::size_t>(code)] =
        ch != ',' && ch != ':' && ch != '<' && ch != '>' && ch != '{' && ch != '}';
  }
  return table;
}();
bool IsNameCharacter(char ch) {
  return NameCharacters[static_cast<unsigned char>(ch)];
}
bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}
bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Text between fields may hold anything a text editor shows: control
// characters other than the line and page breaks, and the old end-of-file
// mark, are binary data.
constexpr bool IsBinary(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  if (code == 0x7f) return true;
  if (code >= 0x20) return false;
  return ch != '\t' && ch != '\n' && ch != '\r' && ch != '\f' && ch != '\v' && code != 0x1a;
}

// What the reading looks for in the text between fields, one entry a byte.
enum ByteKind : std::uint8_t { Plain, TagStart, Binary };
constexpr std::array<ByteKind, 256> ByteKinds = [] {
  std::array<ByteKind, 256> table{};
  for (int code = 0; code < 256; ++code)
    table[static_cast<std::size_t>(code)] = code == '<'                         ? TagStart
                                            : IsBinary(static_cast<char>(code)) ? Binary
                                                                                : Plain;
  return table;
}();

std::string ByteText(char ch) {
  static constexpr char Hex[] = "0123456789abcdef";
  const auto code = static_cast<unsigned char>(ch);
  return std::string("0x") + Hex[code >> 4] + Hex[code & 15];
}

// One pass over a chunk's bytes.
class PartReader {
 public:
  PartReader(AdifChunk& chunk, const AdifNames& wanted)
      : chunk_(chunk), bytes_(chunk.bytes), wanted_(wanted) {}

  void Read() {
    const char* const begin = bytes_.data();
    const std::size_t size = bytes_.size();
    while (!chunk_.fault) {
      // The text up to the next tag, looked at a byte at a time: most of
      // it is a blank or a line end between fields.
      std::size_t at = pos_;
      ByteKind kind = Plain;
      while (at < size && (kind = ByteKinds[static_cast<unsigned char>(begin[at])]) == Plain) ++at;
      if (at == size) {
        pos_ = size;
        break;
      }
      if (kind == Binary)
        return Fault(at, "binary data (byte " + ByteText(begin[at]) +
                             ") outside any field; is this an ADIF log?");
      pos_ = at;
      if (!Tag()) break;
    }
    if (chunk_.fault) return;
    const bool pending = chunk_.fields.size() > fieldsStart_;
    if (!chunk_.last) {
      // Text after the last record of a chunk that holds one lies between
      // records: it goes out with them, and the next chunk starts where a
      // record may.
      if (!pending && pos_ == bytes_.size() && chunk_.structured && partBegin_ < bytes_.size()) {
        EndPart(AdifPart::Tail, bytes_.size(), bytes_.size());
        chunk_.complete = bytes_.size();
      }
      return;
    }
    if (pending)
      return Fault(chunk_.fields[fieldsStart_].tag, "the log ends before this record's <EOR>");
    if (partBegin_ < bytes_.size()) EndPart(AdifPart::Tail, bytes_.size(), bytes_.size());
  }

 private:
  // The text between the last whole record or header and the broken part
  // (a line end, say) goes out before the fault is told, as it would have
  // gone out had the input paused there: what a broken log leaves written
  // never hangs on the moment its bytes came. Every chunk but the first
  // starts after such a part.
  void Fault(std::size_t at, std::string what) {
    std::size_t textEnd = at;
    if (chunk_.fields.size() > fieldsStart_)
      textEnd = std::min(textEnd, chunk_.fields[fieldsStart_].tag);
    const bool afterPart = partBegin_ > 0 || chunk_.offset > 0;
    if (afterPart && textEnd > partBegin_)
      chunk_.parts.push_back({AdifPart::Tail, 0, partBegin_, textEnd, textEnd, fieldsStart_, 0});
    chunk_.fault = AdifFault{at, std::move(what)};
  }

  void EndPart(AdifPart::Kind kind, std::size_t endTag, std::size_t end) {
    if (end - partBegin_ > MostPartBytes)
      return Fault(partBegin_,
                   "no <EOR> within " + std::string(MostPartText) + "; is this an ADIF log?");
    if (kind != AdifPart::Tail) chunk_.structured = true;
    chunk_.parts.push_back({kind, kind == AdifPart::Record ? ++chunk_.records : 0, partBegin_, end,
                            endTag, fieldsStart_, chunk_.fields.size() - fieldsStart_});
    partBegin_ = end;
    fieldsStart_ = chunk_.fields.size();
    seen_ = 0;
    lastOnly_ = false;
    if (kind != AdifPart::Tail) chunk_.complete = end;
  }

  // The tag at pos_. False when the chunk ends inside it, or inside the
  // field's data: in the last chunk that is a fault, in any other the
  // rest is left for the next.
  bool Tag() {
    const std::size_t tag = pos_;
    const char* const begin = bytes_.data();
    const char* const chunkEnd = begin + bytes_.size();
    const char* const name = begin + tag + 1;
    // The tag is looked for within MostTagBytes after its '<'.
    const char* const limit = name + std::min(bytes_.size() - tag - 1, MostTagBytes);
    const char* p = name;
    while (p != limit && IsNameCharacter(*p)) ++p;
    const std::size_t nameLength = static_cast<std::size_t>(p - name);
    if (p == limit) {
      // A chunk that ends inside the name leaves the tag for the next.
      if (p == chunkEnd && !chunk_.last) return false;
      ++pos_;
      return true;
    }
    if (nameLength == 0 || (*p != '>' && *p != ':')) {
      // A '<' that begins no tag is text like any other.
      ++pos_;
      return true;
    }
    if (*p == '>') {
      // A tag without a length: the ends of the header and of a record, and
      // marks some programs add, which are kept as text.
      const std::string_view mark(name, nameLength);
      const bool header = nameLength == 3 && AdifNameIs(mark, "EOH");
      const bool record = nameLength == 3 && !header && AdifNameIs(mark, "EOR");
      if (!header && !record) {
        ++pos_;
        return true;
      }
      pos_ = tag + 1 + nameLength + 1;
      EndPart(header ? AdifPart::Header : AdifPart::Record, tag, pos_);
      return true;
    }
    // Blanks around the length, as hand-edited logs have them, and zeros
    // before it are read as the length.
    ++p;
    while (p != limit && IsBlank(*p)) ++p;
    const char* const lengthAt = p;
    while (p != limit && IsDigit(*p)) ++p;
    const std::size_t digits = static_cast<std::size_t>(p - lengthAt);
    const char* significant = lengthAt;
    while (significant + 1 < p && *significant == '0') ++significant;
    const char* const digitsEnd = p;
    while (p != limit && IsBlank(*p)) ++p;
    if (p != limit && *p == ':') {
      ++p;
      while (p != limit && IsLetter(*p)) ++p;
      while (p != limit && IsBlank(*p)) ++p;
    }
    if (p == chunkEnd && !chunk_.last) return false;
    if (digits == 0 || p == limit || *p != '>') {
      Fault(tag, "\"<" + std::string(name, nameLength) +
                     ":...\" is no field: a field is <NAME:LENGTH>DATA");
      return false;
    }
    if (static_cast<std::size_t>(digitsEnd - significant) > MostLengthDigits) {
      Fault(tag, "the length of " + std::string(name, nameLength) + " is too large");
      return false;
    }
    std::size_t dataLength = 0;
    for (const char* d = significant; d != digitsEnd; ++d)
      dataLength = dataLength * 10 + static_cast<std::size_t>(*d - '0');
    const std::size_t data = static_cast<std::size_t>(p + 1 - begin);
    if (dataLength > bytes_.size() - data) {
      if (chunk_.last)
        Fault(tag, "the field " + std::string(name, nameLength) + " has a length of " +
                       std::to_string(dataLength) + " bytes, past the end of the data");
      return false;
    }
    Listed({tag, tag + 1, nameLength, static_cast<std::size_t>(lengthAt - begin), digits, data,
            dataLength, wanted_.Find(name, nameLength, chunkEnd)});
    pos_ = data + dataLength;
    return true;
  }

  // A field of the part, listed when its reading needs it; the one listed
  // last only for being the last gives way to the next.
  void Listed(const AdifField& field) {
    const bool first = chunk_.fields.size() == fieldsStart_;
    if (!first && lastOnly_) chunk_.fields.pop_back();
    bool needed = first;
    if (field.known != AdifNames::None) {
      const std::uint64_t bit = std::uint64_t{1} << field.known;
      needed = needed || (seen_ & bit) == 0;
      seen_ |= bit;
    }
    chunk_.fields.push_back(field);
    lastOnly_ = !needed;
  }

  AdifChunk& chunk_;
  std::string_view bytes_;
  const AdifNames& wanted_;
  std::size_t pos_ = 0, partBegin_ = 0, fieldsStart_ = 0;
  std::uint64_t seen_ = 0;  // the wanted names the part has listed, one bit a name
  bool lastOnly_ = false;   // the field listed last is listed only for that
};

}  // namespace

void AdifChunk::Reset() {
  offset = 0;
  bytes.clear();
  last = false;
  fields.clear();
  parts.clear();
  complete = 0;
  records = 0;
  structured = false;
  fault.reset();
  output.clear();
  tally = AdifTally();
}

void ReadAdifParts(AdifChunk& chunk, const AdifNames& wanted) {
  PartReader(chunk, wanted).Read();
}

// The end of the last "<EOR>" or "<EOH>" in what is pending, or 0.
std::size_t AdifSplitter::LastSplit() {
  const std::size_t from = searched_ >= EndOfRecord.size() ? searched_ - EndOfRecord.size() : 0;
  for (std::size_t end = pending_.size(); end >= from + EndOfRecord.size(); --end) {
    if (pending_[end - 1] != '>') continue;
    const std::string_view name = std::string_view(pending_).substr(end - 4, 3);
    if ((AdifNameIs(name, "EOR") || AdifNameIs(name, "EOH")) && pending_[end - 5] == '<')
      return end;
  }
  searched_ = pending_.size();
  return 0;
}

void AdifSplitter::HandOver(std::size_t end, bool last, AdifChunk& chunk) {
  chunk.Reset();
  chunk.offset = offset_;
  chunk.last = last;
  chunk.bytes.assign(pending_, 0, end);
  pending_.erase(0, end);
  offset_ += end;
  searched_ = 0;
}

// All that has come, once a record is whole in it: what follows its last
// record, a line end say, goes out with it, and a record begun is read
// again with the rest of it.
bool AdifSplitter::Ready(AdifChunk& chunk) {
  if (LastSplit() == 0) return false;
  HandOver(pending_.size(), false, chunk);
  return true;
}

bool AdifSplitter::Next(AdifChunk& chunk) {
  if (ended_) return false;
  // Room for the largest record and a block after it from the start, so
  // that no record is copied on its way to that size; what is not used is
  // never touched.
  if (pending_.capacity() < MostPartBytes + ReadBlock) pending_.reserve(MostPartBytes + ReadBlock);
  for (;;) {
    if (pending_.size() >= ChunkBytes) {
      // A record past the cap is handed over as it is, to be refused.
      const std::size_t split = pending_.size() > MostPartBytes ? pending_.size() : LastSplit();
      if (split > 0) {
        HandOver(split, false, chunk);
        return true;
      }
    }
    // Taken apart from what is pending, which a pause may hand over, and
    // added to it in one copy from where the input holds it.
    const std::string_view got = input_.Take(ReadBlock);
    if (got.empty()) break;
    pending_.append(got);
  }
  ended_ = true;
  HandOver(pending_.size(), true, chunk);
  return true;
}

}  // namespace qth::logs
