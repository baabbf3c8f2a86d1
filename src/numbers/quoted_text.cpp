/*
 * Builds the quoted copy in one pass over the bytes, so the limit counts input bytes, not what
 * they expand to: a byte written as \xNN takes four places but counts once.
 */
#include "numbers.h"

namespace qth {

std::string QuotedText(std::string_view text, std::size_t mostShown) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size() && i < mostShown; ++i) {
    // Unsigned, so that bytes from 0x80 up still index Hex within 0 to 15.
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch == '"' || ch == '\\') {
      shown.append(1, '\\').append(1, static_cast<char>(ch));
    } else if (ch >= 0x20 && ch < 0x7f) {
      shown += static_cast<char>(ch);
    } else {
      shown.append("\\x").append(1, Hex[ch >> 4]).append(1, Hex[ch & 15]);
    }
  }
  if (text.size() > mostShown) shown += "...";
  return shown += '"';
}

}  // namespace qth
