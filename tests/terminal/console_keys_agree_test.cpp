// The Windows console and a Unix terminal give the program the same key
// codes for the same key: each console record beside the bytes an xterm
// sends for that key, decoded by the Unix adapter's decoder.
#include <gtest/gtest.h>

#include <string>

#include "console_host.h"
#include "terminal.h"

namespace qth {
namespace {

using namespace control_key;

// No expected code is given here: the two sides are compared with each other. The codes themselves
// are fixed by the tables of the console host and key decoder tests.
struct SameKey {
  const char* name;
  ConsoleKeyRecord record;  // as wine's console and Windows report the key
  std::string xterm;
};

// `state` combines modifier bits; Enhanced goes with the cursor and paging keys and with keypad
// Enter in the rows below.
ConsoleKeyRecord Down(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t ch,
                      std::uint32_t state = 0) {
  return ConsoleKeyRecord{true, virtualKey, scanCode, ch, state};
}

const SameKey kSameKeys[] = {
    {"a letter", Down(0x41, 30, u'a'), "a"},
    {"a capital", Down(0x41, 30, u'A', Shift), "A"},
    {"a digit", Down(0x37, 8, u'7'), "7"},
    {"Enter", Down(0x0D, 28, 13), "\r"},
    {"keypad Enter", Down(0x0D, 28, 13, Enhanced), "\x1bOM"},
    {"keypad Enter sent as a line feed", Down(0x0D, 28, 13, Enhanced), "\n"},
    {"Backspace", Down(0x08, 14, 8), "\x7f"},
    {"Tab", Down(0x09, 15, 9), "\t"},
    {"Shift+Tab", Down(0x09, 15, 9, Shift), "\x1b[Z"},
    {"Ctrl+C", Down(0x43, 46, 3, LeftCtrl), "\x03"},
    {"Ctrl+A", Down(0x41, 30, 1, RightCtrl), "\x01"},
    {"Esc, with no character as wine gives it", Down(0x1B, 1, 0), "\x1b"},
    {"Shift+Esc", Down(0x1B, 1, 27, Shift), "\x1b[27;2;27~"},
    {"Alt+Esc", Down(0x1B, 1, 0, LeftAlt), "\x1b[27;3u"},
    {"Alt+Esc sent as two Escs", Down(0x1B, 1, 0, LeftAlt), "\x1b\x1b"},
    {"F1", Down(0x70, 59, 0), "\x1bOP"},
    {"F10", Down(0x79, 68, 0), "\x1b[21~"},
    {"F11", Down(0x7A, 87, 0), "\x1b[23~"},
    {"F12", Down(0x7B, 88, 0), "\x1b[24~"},
    {"Shift+F1", Down(0x70, 59, 0, Shift), "\x1b[1;2P"},
    {"Ctrl+F5", Down(0x74, 63, 0, LeftCtrl), "\x1b[15;5~"},
    {"Alt+F12", Down(0x7B, 88, 0, LeftAlt), "\x1b[24;3~"},
    {"Shift+F11", Down(0x7A, 87, 0, Shift), "\x1b[23;2~"},
    {"Ctrl+Shift+F2", Down(0x71, 60, 0, LeftCtrl | Shift), "\x1b[1;6Q"},
    {"Up", Down(0x26, 72, 0, Enhanced), "\x1b[A"},
    {"Down", Down(0x28, 80, 0, Enhanced), "\x1b[B"},
    {"Left", Down(0x25, 75, 0, Enhanced), "\x1b[D"},
    {"Right", Down(0x27, 77, 0, Enhanced), "\x1b[C"},
    {"Home", Down(0x24, 71, 0, Enhanced), "\x1b[H"},
    {"End", Down(0x23, 79, 0, Enhanced), "\x1b[F"},
    {"Page Up", Down(0x21, 73, 0, Enhanced), "\x1b[5~"},
    {"Page Down", Down(0x22, 81, 0, Enhanced), "\x1b[6~"},
    {"Insert", Down(0x2D, 82, 0, Enhanced), "\x1b[2~"},
    {"Delete", Down(0x2E, 83, 0, Enhanced), "\x1b[3~"},
    {"Ctrl+Left", Down(0x25, 75, 0, LeftCtrl | Enhanced), "\x1b[1;5D"},
    {"Ctrl+Right", Down(0x27, 77, 0, LeftCtrl | Enhanced), "\x1b[1;5C"},
    {"Ctrl+Home", Down(0x24, 71, 0, LeftCtrl | Enhanced), "\x1b[1;5H"},
    {"Ctrl+End", Down(0x23, 79, 0, RightCtrl | Enhanced), "\x1b[1;5F"},
    {"Ctrl+Page Up", Down(0x21, 73, 0, LeftCtrl | Enhanced), "\x1b[5;5~"},
    {"Ctrl+Page Down", Down(0x22, 81, 0, LeftCtrl | Enhanced), "\x1b[6;5~"},
    {"Shift+Up has no code", Down(0x26, 72, 0, Shift | Enhanced), "\x1b[1;2A"},
    {"Ctrl+Up has no code", Down(0x26, 72, 0, LeftCtrl | Enhanced), "\x1b[1;5A"},
    {"Alt+Left has no code", Down(0x25, 75, 0, LeftAlt | Enhanced), "\x1b[1;3D"},
    {"Ctrl+Insert has no code", Down(0x2D, 82, 0, LeftCtrl | Enhanced), "\x1b[2;5~"},
    {"Alt+letter, as wine gives it after Alt alone", Down(0x51, 16, u'q', LeftAlt), "\x1bq"},
    {"Alt+Shift+letter", Down(0x50, 25, u'P', LeftAlt | Shift), "\x1bP"},
    {"Alt+digit", Down(0x31, 2, u'1', LeftAlt),
     "\x1b"
     "1"},
    {"Alt+minus has no code", Down(0xBD, 12, u'-', LeftAlt), "\x1b-"},
    {"Alt+Enter has no code", Down(0x0D, 28, 13, LeftAlt), "\x1b\r"},
    {"Alt+Backspace has no code", Down(0x08, 14, 8, LeftAlt), "\x1b\x7f"},
    {"a character of code page 437", Down(0, 0, u'\u00e9'), "\xc3\xa9"},
    {"the degree sign", Down(0, 0, u'\u00b0'), "\xc2\xb0"},
    {"a character outside code page 437", Down(0, 0, u'\u20ac'), "\xe2\x82\xac"},
};

// A row whose key has no code passes only if both sides give nothing.
TEST(ConsoleKeysAgreeTest, EveryKeyGivesWhatATerminalGives) {
  for (const auto& c : kSameKeys) {
    // `true` says the input has gone quiet. Without it a lone Esc byte would be kept back as the
    // possible start of a sequence, and its row would fail.
    DecodedKeys decoded = DecodeKeys(c.xterm, true, TermFamily::XtermLike);
    // Must come before the comparison: bytes left unread would give no key and could pass for
    // agreement in a row where no code is expected.
    ASSERT_EQ(decoded.consumed, c.xterm.size()) << c.name;
    // One key press may not fall apart into several events, such as Esc and then '-' for
    // Alt+minus.
    ASSERT_LE(decoded.keys.size(), 1u) << c.name;
    // Stays empty when the decoder gives no key, to match the empty result of TranslateConsoleKey.
    std::optional<KeyEvent> unix;
    if (!decoded.keys.empty()) unix = decoded.keys.front();
    EXPECT_EQ(TranslateConsoleKey(c.record), unix) << c.name;
  }
}

}  // namespace
}  // namespace qth
