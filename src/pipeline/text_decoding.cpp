// Text as Windows PowerShell writes it (`>`, Out-File): UTF-16 after its
// byte-order mark, read as the same text in UTF-8.
#include "pipeline.h"

namespace qth {
namespace {

constexpr char32_t Replacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

std::string TextDecoding::Decode(std::string block) {
  if (form_ == Form::Unknown) {
    pending_ += block;
    // Two bytes tell UTF-16's marks from any other start; a first byte that
    // begins neither is enough.
    const auto first = static_cast<unsigned char>(pending_.empty() ? 0 : pending_[0]);
    if (pending_.size() < 2 && (first == 0xFF || first == 0xFE)) return {};
    if (pending_.starts_with("\xFF\xFE"))
      form_ = Form::LittleEndian;
    else if (pending_.starts_with("\xFE\xFF"))
      form_ = Form::BigEndian;
    else
      form_ = Form::AsItIs;
    block = std::move(pending_);
    pending_.clear();
  }
  if (form_ == Form::AsItIs) return block;
  pending_ += block;
  std::string out;
  out.reserve(pending_.size() * 3 / 2);
  std::size_t i = 0;
  const auto unitAt = [this](std::size_t at) {
    const auto a = static_cast<unsigned char>(pending_[at]),
               b = static_cast<unsigned char>(pending_[at + 1]);
    return static_cast<char32_t>(form_ == Form::LittleEndian ? a | b << 8 : a << 8 | b);
  };
  while (i + 1 < pending_.size()) {
    const char32_t unit = unitAt(i);
    if (IsHighSurrogate(unit)) {
      if (i + 3 >= pending_.size()) break;  // its pair may be in the next block
      const char32_t low = unitAt(i + 2);
      if (IsLowSurrogate(low)) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
        continue;
      }
      AppendUtf8(out, Replacement);
    } else {
      AppendUtf8(out, IsLowSurrogate(unit) ? Replacement : unit);
    }
    i += 2;
  }
  pending_.erase(0, i);
  return out;
}

std::string TextDecoding::Finish() {
  std::string out;
  if (form_ == Form::Unknown || form_ == Form::AsItIs) {
    out = std::move(pending_);
  } else if (!pending_.empty()) {
    AppendUtf8(out, Replacement);  // half a character, or half a pair, at the end
  }
  pending_.clear();
  return out;
}

}  // namespace qth
