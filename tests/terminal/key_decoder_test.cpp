#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal.h"

namespace qth {
namespace {

KeyEvent Ch(int ch) {
  return KeyEvent{KeyCode(1, static_cast<char>(ch))};
}
KeyEvent Ext(int scanCode) {
  return KeyEvent{ExtendedKey(scanCode)};
}
// The flag, not a code of 27, marks plain Esc; Ch(27) is what Shift+Esc and Ctrl+Esc give.
const KeyEvent Esc{{}, true};

using Keys = std::vector<KeyEvent>;
constexpr auto Xterm = TermFamily::XtermLike;
constexpr auto Rxvt = TermFamily::Rxvt;
constexpr auto Linux = TermFamily::Linux;

// Puts brackets around each key so that boundaries between keys show: 'a' then 'b' is "[97 ][98
// ]", while one key of two bytes would be "[97 98 ]". An empty list gives an empty string.
std::string Describe(const Keys& keys) {
  std::string text;
  for (const auto& key : keys) {
    if (key.esc) {
      text += "[Esc]";
      continue;
    }
    text += '[';
    for (char ch : key.code) text += std::to_string(static_cast<unsigned char>(ch)) + ' ';
    text += ']';
  }
  return text;
}

// Whole input, decoded after the input went quiet: every byte is used.
struct QuietCase {
  const char* name;
  std::string bytes;
  TermFamily family;
  Keys keys;
};

const QuietCase kQuietCases[] = {
    {"characters as typed", "aZ5 ", Xterm, {Ch('a'), Ch('Z'), Ch('5'), Ch(' ')}},
    {"Enter and keypad Enter", "\r\x1bOM", Xterm, {Ch(13), Ch(13)}},
    {"Backspace both ways", "\x7f\x08", Xterm, {Ch(8), Ch(8)}},
    {"Ctrl+C is a key", "\x03", Xterm, {Ch(3)}},
    {"lone Esc", "\x1b", Xterm, {Esc}},
    {"xterm cursor keys",
     "\x1b[A\x1b[B\x1b[D\x1b[C",
     Xterm,
     {Ext(scan::Up), Ext(scan::Down), Ext(scan::Left), Ext(scan::Right)}},
    {"application cursor keys",
     "\x1bOA\x1bOH\x1bOF",
     Xterm,
     {Ext(scan::Up), Ext(scan::Home), Ext(scan::End)}},
    {"editing keys",
     "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[H\x1b[F",
     Xterm,
     {Ext(scan::Home), Ext(scan::Insert), Ext(scan::Delete), Ext(scan::End), Ext(scan::PageUp),
      Ext(scan::PageDown), Ext(scan::Home), Ext(scan::End)}},
    {"F1 to F4, F5, F10 to F12",
     "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
     Xterm,
     {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63), Ext(68), Ext(133), Ext(134)}},
    {"modified function keys",
     "\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[23;2~\x1b[1;6Q",
     Xterm,
     {Ext(84), Ext(98), Ext(140), Ext(135), Ext(95)}},
    {"Ctrl with cursor and paging keys",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
     Xterm,
     {Ext(115), Ext(116), Ext(119), Ext(117), Ext(132), Ext(118)}},
    {"keys without a code give nothing", "\x1b[1;5A\x1b[1;2A\x1b[1;3D\x1b[2;5~\x1b[E", Xterm, {}},
    {"Shift+Tab", "\x1b[Z", Xterm, {Ext(scan::ShiftTab)}},
    {"Alt with letters and digits",
     "\x1bq\x1bP\x1b"
     "a\x1bL\x1bz\x1bM\x1b"
     "1\x1b"
     "0",
     Xterm,
     {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50), Ext(120), Ext(129)}},
    {"Alt+O is not the start of a sequence once quiet", "\x1bO", Xterm, {Ext(24)}},
    {"Alt with other keys gives nothing", "\x1b-\x1b\r\x1b\x7f\x1b\xc3\xa9", Xterm, {}},
    {"keypad in application mode",
     "\x1bOp\x1bOy\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo",
     Xterm,
     {Ch('0'), Ch('9'), Ch('.'), Ch('+'), Ch('-'), Ch('*'), Ch('/')}},
    {"unknown sequences give nothing", "\x1b[99~\x1b[200~\x1b[?1;2c\x1b[1;9A\x1bOz", Xterm, {}},
    {"a sequence cut short by a new one", "\x1b[1;\x1b[A", Xterm, {Ext(scan::Up)}},
    {"a sequence cut short at the end", "\x1b[15;", Xterm, {}},
    {"Alt+O and then Esc, typed while busy", "\x1bO\x1b", Xterm, {Ext(24), Esc}},
    {"Alt+O before a key that begins with a control byte",
     "\x1bO\x1b[A\x1bO\r\x1bO5\x1b",
     Xterm,
     {Ext(24), Ext(scan::Up), Ext(24), Ch(13), Esc}},
    {"Linux console: ESC [ [ does not swallow the next key",
     "\x1b[[\x1b[A",
     Linux,
     {Ext(scan::Up)}},
    {"an overlong sequence is passed over whole",
     "\x1b[" + std::string(70, '1') + "~x",
     Xterm,
     {Ch('x')}},
    {"character reports that name no character give nothing",
     "\x1b[;5u\x1b[0u\x1b[27;;~",
     Xterm,
     {}},
    {"Shift+Esc and Ctrl+Esc reported apart", "\x1b[27;2;27~\x1b[27;5u", Xterm, {Ch(27), Ch(27)}},
    {"Esc and Alt+Esc reported by their number", "\x1b[27u\x1b[27;3u", Xterm, {Esc, Ext(1)}},
    {"character keys with modifiers",
     "\x1b[27;5;99~\x1b[97;3u\x1b[9;2u\x1b[97;2u",
     Xterm,
     {Ch(3), Ext(30), Ext(scan::ShiftTab), Ch('A')}},
    {"Alt+Esc sent as two Escs, and then Esc", "\x1b\x1b\x1b", Xterm, {Ext(1), Esc}},
    {"the keypad's Enter sent as a line feed", "\n\x1bOM\r", Xterm, {Ch(13), Ch(13), Ch(13)}},
    {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x88\xc2\xb0", Xterm, {Ch(130), Ch(219), Ch(248)}},
    {"UTF-8 outside code page 437 and broken UTF-8", "\xe2\x82\xac\xff\xc3(", Xterm, {Ch('(')}},
    {"rxvt function keys",
     "\x1b[11~\x1b[14~\x1b[23$\x1b[11^\x1b[24^\x1b[25~\x1b[34~\x1b[25@",
     Rxvt,
     {Ext(59), Ext(62), Ext(135), Ext(94), Ext(138), Ext(86), Ext(93), Ext(96)}},
    {"rxvt Home, End and Ctrl keys",
     "\x1b[7~\x1b[8~\x1b[7^\x1b[8^\x1b[5^\x1b[6^\x1bOd\x1bOc",
     Rxvt,
     {Ext(scan::Home), Ext(scan::End), Ext(119), Ext(117), Ext(132), Ext(118), Ext(115), Ext(116)}},
    {"rxvt shifted keys without a code", "\x1b[2$\x1b[a\x1bOa", Rxvt, {}},
    {"rxvt Alt with a function or cursor key", "\x1b\x1b[11~\x1b\x1b[A", Rxvt, {Ext(104)}},
    {"Linux console function keys",
     "\x1b[[A\x1b[[E\x1b[17~\x1b[28~\x1b[G",
     Linux,
     {Ext(59), Ext(63), Ext(64), Ext(88)}},
};

TEST(KeyDecoder, DecodesWholeInput) {
  for (const auto& c : kQuietCases) {
    DecodedKeys out = DecodeKeys(c.bytes, true, c.family);
    EXPECT_EQ(Describe(out.keys), Describe(c.keys)) << c.name;
    // Input that gives no key must be used up as well, or it would stay at the front of the
    // caller's buffer and hold up the keys behind it.
    EXPECT_EQ(out.consumed, c.bytes.size()) << c.name;
  }
}

// Before the input goes quiet, an unfinished key waits for its end.
struct TailCase {
  const char* name;
  std::string bytes;
  Keys keys;
  // Bytes the decoder has finished with, counted from the front; the caller keeps the rest.
  std::size_t consumed;
};

// In "a\x1b" the letter is done, so one byte is used and the Esc waits. "\x1bx" is complete even
// without quiet, so both bytes go and give Alt+X, code 45.
const TailCase kTailCases[] = {
    {"Esc may start a sequence", "a\x1b", {Ch('a')}, 1},
    {"CSI without its final byte", "\x1b[1;5", {}, 0},
    {"SS3 without its letter", "b\x1bO", {Ch('b')}, 1},
    {"half a UTF-8 character", "\xe2\x96", {}, 0},
    {"two Escs may be Alt with a key", "\x1b\x1b[", {}, 0},
    {"a finished key before the tail", "\x1b[A\x1b[", {Ext(scan::Up)}, 3},
    {"Esc followed by a key at once is Alt", "\x1bx", {Ext(45)}, 2},
};

TEST(KeyDecoder, KeepsAnUnfinishedTailUntilQuiet) {
  for (const auto& c : kTailCases) {
    // `false` means more bytes may still follow, the one difference from the call in
    // DecodesWholeInput.
    DecodedKeys out = DecodeKeys(c.bytes, false, Xterm);
    EXPECT_EQ(Describe(out.keys), Describe(c.keys)) << c.name;
    EXPECT_EQ(out.consumed, c.consumed) << c.name;
  }
}

// The first call uses nothing, so the buffer keeps all three bytes and the new ones are simply
// appended. The second call then sees "\x1b[1;5D" from its beginning and gives one Ctrl+Left.
TEST(KeyDecoder, TailCompletedLaterDecodesAsOneKey) {
  std::string input = "\x1b[1";
  DecodedKeys first = DecodeKeys(input, false, Xterm);
  EXPECT_EQ(first.consumed, 0u);
  input += ";5D";
  DecodedKeys second = DecodeKeys(input, false, Xterm);
  EXPECT_EQ(Describe(second.keys), Describe({Ext(scan::CtrlLeft)}));
}

TEST(KeyDecoder, ShiftSuffixBelongsToRxvtOnly) {
  // `$` is an intermediate byte elsewhere, so the sequence runs on to the `~`.
  EXPECT_EQ(Describe(DecodeKeys("\x1b[23$~", true, Xterm).keys), "");
  // Here `$` ends the sequence: 23 is F11, and with Shift that is 133 + 2 = 135.
  EXPECT_EQ(Describe(DecodeKeys("\x1b[23$", true, Rxvt).keys), Describe({Ext(135)}));
}

TEST(KeyDecoder, FamilyFromTerm) {
  EXPECT_EQ(TermFamilyOf("rxvt-unicode-256color"), Rxvt);
  EXPECT_EQ(TermFamilyOf("linux"), Linux);
  // A name of neither other family falls back to the xterm-like one, and so does an empty name
  // below.
  EXPECT_EQ(TermFamilyOf("tmux-256color"), Xterm);
  EXPECT_EQ(TermFamilyOf(""), Xterm);
}

// Runs over all 256 codes, control codes included. Each must have a Unicode character of its own,
// since two codes sharing one could not both come back.
TEST(CodePage437, RoundTripsTheUpperHalf) {
  for (int ch = 0; ch < 256; ++ch) {
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(ch)));
    // Stops here on a missing value, because the next line dereferences it.
    ASSERT_TRUE(back.has_value()) << ch;
    EXPECT_EQ(*back, ch);
  }
  // The round trip would also pass with characters swapped among themselves, so one known pair,
  // the full block, is checked directly.
  EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
  EXPECT_FALSE(UnicodeToCp437(U'\u20ac').has_value());
}

}  // namespace
}  // namespace qth
