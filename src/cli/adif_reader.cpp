#include <algorithm>
#include <cstring>

#include "adif_parts.h"

namespace qth::cli {
namespace {

// Input taken in pieces of this size.
constexpr std::size_t ReadBlock = 64 * 1024;
// A chunk is handed over once it holds this many bytes of whole records.
constexpr std::size_t ChunkBytes = 64 * 1024;
// No record of a log comes near this; holding more of one would only let a
// broken length or a file that is no log fill the memory.
constexpr std::size_t MostPartBytes = 16 * 1024 * 1024;
constexpr std::string_view MostPartText = "16 MiB";
// <NAME:LENGTH:TYPE> with the longest name any log uses and room to spare.
constexpr std::size_t MostTagBytes = 256;
// Nine digits, so that no length overflows on its way to being refused.
constexpr std::size_t MostLengthDigits = 9;

bool IsNameCharacter(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  return code > ' ' && code < 0x7f && ch != ',' && ch != ':' && ch != '<' && ch != '>' &&
         ch != '{' && ch != '}';
}
bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}
bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Text between fields may hold anything a text editor shows: control
// characters other than the line and page breaks, and the old end-of-file
// mark, are binary data.
bool IsBinary(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  if (code == 0x7f) return true;
  if (code >= 0x20) return false;
  return ch != '\t' && ch != '\n' && ch != '\r' && ch != '\f' && ch != '\v' && code != 0x1a;
}
bool IsBlankText(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v' ||
         ch == 0x1a;
}

std::string ByteText(char ch) {
  static constexpr char Hex[] = "0123456789abcdef";
  const auto code = static_cast<unsigned char>(ch);
  return std::string("0x") + Hex[code >> 4] + Hex[code & 15];
}

}  // namespace

void AdifTally::Add(const AdifTally& later) {
  read += later.read;
  computed += later.computed;
  added += later.added;
  replaced += later.replaced;
  kept += later.kept;
  noLocator += later.noLocator;
  badLocator += later.badLocator;
  noHome += later.noHome;
  refusedGrids += later.refusedGrids;
  // The first of equally far contacts stays.
  if (later.odxKm > odxKm) {
    odxRecord = later.odxRecord;
    odxCall = later.odxCall;
    odxKm = later.odxKm;
    odxLongPath = later.odxLongPath;
  }
}

void AdifReader::Fail(std::uint64_t at, const std::string& what) const {
  throw AdifError{
      "record " + std::to_string(records_ + 1) + " at byte " + std::to_string(at) + ": " + what,
      records_ + 1};
}

// Bytes read on, the part under way moved to the front first. False at the
// end of the input.
bool AdifReader::More() {
  if (begin_ > 0) {
    buffer_.erase(0, begin_);
    for (AdifField& field : fields_) {
      field.tag -= begin_;
      field.name -= begin_;
      field.length -= begin_;
      field.data -= begin_;
    }
    scanned_ -= begin_;
    bufferOffset_ += begin_;
    begin_ = 0;
  }
  if (buffer_.size() > MostPartBytes)
    Fail(OffsetOf(0), "no <EOR> within " + std::string(MostPartText) + "; is this an ADIF log?");
  const std::size_t had = buffer_.size();
  buffer_.resize(had + ReadBlock);
  const std::size_t got = input_.Read(buffer_.data() + had, ReadBlock);
  buffer_.resize(had + got);
  return got > 0;
}

void AdifReader::ScanText(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (IsBinary(buffer_[i]))
      Fail(OffsetOf(i), "binary data (byte " + ByteText(buffer_[i]) +
                            ") outside any field; is this an ADIF log?");
}

void AdifReader::EndPart(AdifPart::Kind kind, std::size_t endTag, std::size_t end) {
  const std::size_t base = chunk_.bytes.size();
  if (base == 0) chunk_.offset = OffsetOf(begin_);
  chunk_.bytes.append(buffer_, begin_, end - begin_);
  const auto moved = [&](std::size_t at) { return at - begin_ + base; };
  AdifPart part{kind,          kind == AdifPart::Record ? ++records_ : 0,
                base,          moved(end),
                moved(endTag), chunk_.fields.size(),
                fields_.size()};
  for (AdifField field : fields_) {
    field.tag = moved(field.tag);
    field.name = moved(field.name);
    field.length = moved(field.length);
    field.data = moved(field.data);
    chunk_.fields.push_back(field);
  }
  chunk_.parts.push_back(part);
  fields_.clear();
  begin_ = end;
}

// The tag at `lt`, its bytes all read. False when the '<' begins no tag
// and is text like any other.
bool AdifReader::ScanTag(std::size_t lt) {
  const std::string_view rest = std::string_view(buffer_).substr(lt + 1);
  std::size_t i = 0;
  while (i < rest.size() && IsNameCharacter(rest[i])) ++i;
  const std::size_t nameLength = i;
  if (nameLength == 0 || i == rest.size()) return false;
  const std::string_view name = rest.substr(0, nameLength);
  if (rest[i] == '>') {
    // A tag without a length: the ends of the header and of a record, and
    // marks some programs add, which are kept as text.
    const bool header = AdifNameIs(name, "EOH"), record = AdifNameIs(name, "EOR");
    if (!header && !record) return false;
    structured_ = true;
    EndPart(header ? AdifPart::Header : AdifPart::Record, lt, lt + 1 + i + 1);
    scanned_ = begin_;
    return true;
  }
  if (rest[i] != ':') return false;
  const std::size_t length = ++i;
  while (i < rest.size() && IsDigit(rest[i])) ++i;
  const std::size_t digits = i - length;
  if (i < rest.size() && rest[i] == ':') {
    ++i;
    while (i < rest.size() && IsLetter(rest[i])) ++i;
  }
  if (digits == 0 || i == rest.size() || rest[i] != '>')
    Fail(OffsetOf(lt),
         "\"<" + std::string(name) + ":...\" is no field: a field is <NAME:LENGTH>DATA");
  if (digits > MostLengthDigits)
    Fail(OffsetOf(lt), "the length of " + std::string(name) + " is too large");
  std::size_t dataLength = 0;
  for (std::size_t d = length; d < length + digits; ++d)
    dataLength = dataLength * 10 + static_cast<std::size_t>(rest[d] - '0');
  const std::size_t data = lt + 1 + i + 1;
  if (data + dataLength - begin_ > MostPartBytes)
    Fail(OffsetOf(lt), "the field " + std::string(name) + " of " + std::to_string(dataLength) +
                           " bytes makes a record longer than " + std::string(MostPartText));
  fields_.push_back({lt, lt + 1, nameLength, lt + 1 + length, digits, data, dataLength});
  // Reading on moves the bytes: the field's places are kept up to date.
  while (buffer_.size() < fields_.back().data + dataLength) {
    if (More()) continue;
    const AdifField& field = fields_.back();
    Fail(OffsetOf(field.tag), "the field " + buffer_.substr(field.name, field.nameLength) +
                                  " has a length of " + std::to_string(dataLength) +
                                  " bytes, past the end of the data");
  }
  scanned_ = fields_.back().data + dataLength;
  return true;
}

bool AdifReader::Scan() {
  if (ended_) return false;
  for (;;) {
    if (chunk_.bytes.size() >= ChunkBytes) return true;
    const char* from = buffer_.data() + scanned_;
    const auto* lt = static_cast<const char*>(std::memchr(from, '<', buffer_.size() - scanned_));
    if (lt == nullptr) {
      ScanText(scanned_, buffer_.size());
      scanned_ = buffer_.size();
      if (More()) continue;
      break;
    }
    const auto at = static_cast<std::size_t>(lt - buffer_.data());
    ScanText(scanned_, at);
    scanned_ = at;
    // The whole tag must be in hand before it is judged.
    const auto close = [&] {
      return std::memchr(buffer_.data() + scanned_, '>',
                         std::min(buffer_.size() - scanned_, MostTagBytes));
    };
    bool more = true;
    while (close() == nullptr && buffer_.size() - scanned_ < MostTagBytes && more) more = More();
    const std::size_t tagAt = scanned_;
    if (!ScanTag(tagAt)) scanned_ = tagAt + 1;
  }
  if (!fields_.empty())
    Fail(OffsetOf(fields_.front().tag), "the log ends before this record's <EOR>");
  const std::string_view rest = std::string_view(buffer_).substr(begin_);
  std::string_view text = rest;
  if (bufferOffset_ + begin_ == 0 && text.starts_with(ByteOrderMark))
    text.remove_prefix(ByteOrderMark.size());
  if (!structured_ && !std::all_of(text.begin(), text.end(), IsBlankText))
    throw AdifError{"no <EOH> or <EOR> in it: this is no ADIF log", 0};
  if (!rest.empty()) EndPart(AdifPart::Tail, buffer_.size(), buffer_.size());
  ended_ = true;
  return false;
}

AdifChunk AdifReader::Take() {
  AdifChunk taken = std::move(chunk_);
  chunk_ = AdifChunk();
  return taken;
}

}  // namespace qth::cli
