#include <gtest/gtest.h>

#include <string>

#include "pipeline.h"

namespace qth {
namespace {

// UTF-16 text as bytes in the order given, after its byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::u16string units(1, u'\uFEFF');
  units.append(text);
  std::string bytes;
  for (char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// The bytes given in blocks of `size`, decoded.
std::string Decoded(const std::string& bytes, std::size_t size) {
  TextDecoding decoding;
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += size)
    text += decoding.Decode(bytes.substr(at, size));
  return text + decoding.Finish();
}

// Each input gives the same text however it is cut into blocks, a
// character or a surrogate pair split between two included.
TEST(TextDecoding, ReadsUtf16AsUtf8AndAnyOtherInputAsItIs) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string bytes, text;
  } cases[] = {
      {"UTF-16 LE", Utf16(u"IO91WM FN20\r\n51\u00b0 30\u2032 N\n", false),
       mark + "IO91WM FN20\r\n51\u00b0 30\u2032 N\n"},
      {"UTF-16 BE", Utf16(u"JO01 QF22\n", true), mark + "JO01 QF22\n"},
      {"a pair beyond the first plane", Utf16(u"# \U0001F4E1\n", false), mark + "# \U0001F4E1\n"},
      {"a lone surrogate and an odd byte at the end",
       Utf16(u"a\xD800"
             u"b",
             false) +
           "x",
       mark + "a\uFFFDb\uFFFD"},
      {"UTF-8 with its mark", mark + "IO91WM\n", mark + "IO91WM\n"},
      {"plain bytes, not text", "\xFF\x00\xFE", "\xFF\x00\xFE"},
      {"a byte alone", "\xFE", "\xFE"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases)
    for (std::size_t size : {1, 2, 3, 5, 64})
      EXPECT_EQ(Decoded(c.bytes, size), c.text) << c.name << ", blocks of " << size;
}

}  // namespace
}  // namespace qth
