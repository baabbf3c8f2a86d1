#include <array>
#include <optional>

#include "terminal.h"

namespace qth {
namespace {

constexpr char Escape = '\x1b';

// Modifier bits as xterm numbers them: its parameter is 1 + these bits.
enum Modifier : unsigned { ShiftKey = 1, AltKey = 2, CtrlKey = 4 };

// A key that gives no character: a function key 1..12, or a named key.
enum class Named {
  None,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Begin,
  BackTab
};
struct KeyId {
  int function = 0;
  Named named = Named::None;
};

// What one step of decoding found. `incomplete`: the bytes so far start a
// key whose end has not come yet.
struct Step {
  std::size_t length = 0;
  std::optional<KeyEvent> key;
  bool incomplete = false;
};

Step Incomplete() {
  return Step{0, std::nullopt, true};
}
Step Nothing(std::size_t length) {
  return Step{length, std::nullopt, false};
}
Step Gives(std::size_t length, KeyCode code) {
  return Step{length, KeyEvent{std::move(code)}, false};
}
Step GivesChar(std::size_t length, int ch) {
  return Gives(length, KeyCode(1, static_cast<char>(ch)));
}
Step Gives(std::size_t length, std::optional<int> scanCode) {
  if (!scanCode) return Nothing(length);
  return Gives(length, ExtendedKey(*scanCode));
}

int FunctionScan(int number, unsigned mods) {
  return FunctionKeyScan(number, mods & ShiftKey, mods & CtrlKey, mods & AltKey);
}

std::optional<int> PlainScan(Named named) {
  switch (named) {
    case Named::Up:
      return scan::Up;
    case Named::Down:
      return scan::Down;
    case Named::Left:
      return scan::Left;
    case Named::Right:
      return scan::Right;
    case Named::Home:
      return scan::Home;
    case Named::End:
      return scan::End;
    case Named::PageUp:
      return scan::PageUp;
    case Named::PageDown:
      return scan::PageDown;
    case Named::Insert:
      return scan::Insert;
    case Named::Delete:
      return scan::Delete;
    case Named::BackTab:
      return scan::ShiftTab;
    default:
      return std::nullopt;
  }
}

std::optional<int> CtrlScan(Named named) {
  switch (named) {
    case Named::Left:
      return scan::CtrlLeft;
    case Named::Right:
      return scan::CtrlRight;
    case Named::Home:
      return scan::CtrlHome;
    case Named::End:
      return scan::CtrlEnd;
    case Named::PageUp:
      return scan::CtrlPageUp;
    case Named::PageDown:
      return scan::CtrlPageDown;
    default:
      return std::nullopt;
  }
}

// The PC keyboard has codes for only some modified keys; the rest (Shift+Up,
// Ctrl+Up, Alt+Home...) give nothing.
std::optional<int> ScanOf(KeyId key, unsigned mods) {
  if (key.function != 0) return FunctionScan(key.function, mods);
  if (key.named == Named::BackTab)
    return mods & (AltKey | CtrlKey) ? std::nullopt : PlainScan(key.named);
  if (mods == 0) return PlainScan(key.named);
  if (mods == CtrlKey) return CtrlScan(key.named);
  return std::nullopt;
}

Step AltChar(std::size_t length, int ch) {
  return Gives(length, AltCharacterScan(ch));
}

// A sequence longer than any key's is no key: it is passed over up to its
// final byte, so that its tail never comes out as typed characters.
Step SkipOverlongSequence(std::string_view bytes, std::size_t i, bool idle) {
  for (; i < bytes.size(); ++i) {
    auto ch = static_cast<unsigned char>(bytes[i]);
    if (ch >= 0x40 && ch <= 0x7E) return Nothing(i + 1);
    if (ch < 0x20 || ch > 0x7E) return Nothing(i);
  }
  return idle ? Nothing(bytes.size()) : Incomplete();
}

// A character key reported with its modifiers (modifyOtherKeys, CSI u).
Step CharacterKey(std::size_t length, int code, unsigned mods) {
  if (code <= 0) return Nothing(length);  // no character named
  if (code == 27 && mods == 0) return Step{length, KeyEvent{{}, true}, false};
  if (mods & AltKey) return AltChar(length, code);
  if (code == '\t' && (mods & ShiftKey) && !(mods & CtrlKey))
    return Gives(length, ExtendedKey(scan::ShiftTab));
  if (code == 127 || code == 8) return GivesChar(length, 8);
  bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if ((mods & CtrlKey) && (letter || (code >= '@' && code <= '_')))
    return GivesChar(length, code & 0x1f);
  if ((mods & ShiftKey) && code >= 'a' && code <= 'z') return GivesChar(length, code - ('a' - 'A'));
  if (code < 128) return GivesChar(length, code);
  auto cp437 = UnicodeToCp437(static_cast<char32_t>(code));
  return cp437 ? GivesChar(length, *cp437) : Nothing(length);
}

// A UTF-8 character: its length, and its code point when it is well formed.
struct Utf8 {
  std::size_t length = 1;
  std::optional<char32_t> code;
  bool incomplete = false;
};

Utf8 DecodeUtf8(std::string_view bytes, bool idle) {
  auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  if (need == 0) return Utf8{};
  char32_t code = lead & (0x7F >> need);
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= bytes.size()) return idle ? Utf8{i, std::nullopt, false} : Utf8{0, std::nullopt, true};
    auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return Utf8{i, std::nullopt, false};
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr std::array<char32_t, 5> Lowest = {0, 0, 0x80, 0x800, 0x10000};
  if (code < Lowest[need] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return Utf8{need, std::nullopt, false};
  return Utf8{need, code, false};
}

Step Utf8Key(std::string_view bytes, bool idle) {
  Utf8 utf8 = DecodeUtf8(bytes, idle);
  if (utf8.incomplete) return Incomplete();
  auto cp437 = utf8.code ? UnicodeToCp437(*utf8.code) : std::nullopt;
  return cp437 ? GivesChar(utf8.length, *cp437) : Nothing(utf8.length);
}

// The numbers of the VT220-style `CSI n ~` keys. 25 to 34 are the shifted
// F3 to F10 of rxvt and the Linux console (their Shift+F1 and F2 send the
// codes of F11 and F12, which cannot be told apart).
struct TildeEntry {
  int number;
  KeyId key;
  bool shifted = false;
};
constexpr TildeEntry TildeKeys[] = {
    {1, {0, Named::Home}},
    {7, {0, Named::Home}},
    {2, {0, Named::Insert}},
    {3, {0, Named::Delete}},
    {4, {0, Named::End}},
    {8, {0, Named::End}},
    {5, {0, Named::PageUp}},
    {6, {0, Named::PageDown}},
    {11, {1}},
    {12, {2}},
    {13, {3}},
    {14, {4}},
    {15, {5}},
    {17, {6}},
    {18, {7}},
    {19, {8}},
    {20, {9}},
    {21, {10}},
    {23, {11}},
    {24, {12}},
    {25, {3}, true},
    {26, {4}, true},
    {28, {5}, true},
    {29, {6}, true},
    {31, {7}, true},
    {32, {8}, true},
    {33, {9}, true},
    {34, {10}, true},
};

KeyId TildeKey(int number, unsigned& mods) {
  for (const auto& entry : TildeKeys) {
    if (entry.number != number) continue;
    if (entry.shifted) mods |= ShiftKey;
    return entry.key;
  }
  return {};
}

KeyId LetterKey(char final) {
  switch (final) {
    case 'A':
      return {0, Named::Up};
    case 'B':
      return {0, Named::Down};
    case 'C':
      return {0, Named::Right};
    case 'D':
      return {0, Named::Left};
    case 'H':
      return {0, Named::Home};
    case 'F':
      return {0, Named::End};
    case 'E':
    case 'G':
      return {0, Named::Begin};
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return {final - 'P' + 1, Named::None};
    case 'Z':
      return {0, Named::BackTab};
    default:
      return {};
  }
}

bool Known(KeyId key) {
  return key.function != 0 || key.named != Named::None;
}

// xterm's modifier parameter, 2 to 8; 1 or none means no modifier.
std::optional<unsigned> ModifierParameter(int value) {
  if (value <= 1) return 0u;
  if (value <= 8) return static_cast<unsigned>(value - 1);
  return std::nullopt;
}

// A parsed control sequence: ESC [ parameters final.
struct Csi {
  std::vector<int> params;  // -1 where a parameter was left out
  bool privateMarker = false;
  bool intermediate = false;
  char final = 0;
  int Param(std::size_t i) const { return i < params.size() ? params[i] : -1; }
};

// rxvt marks shifted and ctrl'ed editing and function keys by the last
// byte of `CSI n ~`: `$` shift, `^` ctrl, `@` both.
bool RxvtSuffix(char ch) {
  return ch == '$' || ch == '^' || ch == '@';
}

Step InterpretCsi(std::size_t length, const Csi& csi, unsigned prefixMods, TermFamily family) {
  if (csi.privateMarker || csi.intermediate) return Nothing(length);
  auto mods = ModifierParameter(csi.Param(1));
  if (!mods) return Nothing(length);
  unsigned all = *mods | prefixMods;
  if (csi.final == 'u') return CharacterKey(length, csi.Param(0), all);
  if (csi.final == '~' && csi.Param(0) == 27) {
    if (csi.params.size() < 3) return Nothing(length);
    return CharacterKey(length, csi.Param(2), all);
  }
  KeyId key;
  if (csi.final == '~') {
    key = TildeKey(csi.Param(0), all);
  } else if (family == TermFamily::Rxvt && RxvtSuffix(csi.final)) {
    all |= csi.final == '$' ? ShiftKey : csi.final == '^' ? CtrlKey : ShiftKey | CtrlKey;
    key = TildeKey(csi.Param(0), all);
  } else if (csi.params.size() <= 2 && csi.Param(0) <= 1) {
    key = LetterKey(csi.final);
  }
  if (!Known(key)) return Nothing(length);
  return Gives(length, ScanOf(key, all));
}

// Longest control sequence taken as input; anything longer is noise.
constexpr std::size_t LongestSequence = 64;

Step DecodeCsi(std::string_view bytes, std::size_t start, unsigned prefixMods, bool idle,
               TermFamily family) {
  std::size_t i = start;
  // The Linux console's F1 to F5: ESC [ [ A to E.
  if (i < bytes.size() && bytes[i] == '[') {
    if (i + 1 >= bytes.size()) return idle ? Nothing(bytes.size()) : Incomplete();
    char final = bytes[i + 1];
    if (final >= 'A' && final <= 'E')
      return Gives(i + 2, FunctionScan(final - 'A' + 1, prefixMods));
    return Nothing(i + 1);  // the byte after it is a key of its own
  }
  Csi csi;
  int value = -1;
  for (; i < bytes.size() && i - start < LongestSequence; ++i) {
    auto ch = static_cast<unsigned char>(bytes[i]);
    if (ch >= '<' && ch <= '?') {
      csi.privateMarker = true;  // replies and mouse reports, not keys
    } else if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (ch - '0');
      if (value > 0x10FFFF) value = 0x10FFFF;
    } else if (ch == ';' || ch == ':') {
      csi.params.push_back(value);
      value = -1;
    } else if (ch == '$' && family == TermFamily::Rxvt) {
      break;  // rxvt's shift suffix ends the sequence
    } else if (ch >= 0x20 && ch <= 0x2F) {
      csi.intermediate = true;
    } else if (ch >= 0x40 && ch <= 0x7E) {
      break;
    } else {
      return Nothing(i);  // cut short by a byte that cannot belong to it
    }
  }
  if (i - start >= LongestSequence) return SkipOverlongSequence(bytes, i, idle);
  if (i >= bytes.size()) return idle ? Nothing(bytes.size()) : Incomplete();
  csi.params.push_back(value);
  csi.final = bytes[i];
  return InterpretCsi(i + 1, csi, prefixMods, family);
}

// The keypad in application mode sends ESC O and a letter for its keys.
std::optional<int> KeypadChar(char final) {
  if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
  switch (final) {
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    case 'M':
      return '\r';
    case 'I':
      return '\t';
    case ' ':
      return ' ';
    default:
      return std::nullopt;
  }
}

// rxvt's Ctrl with the cursor keys: ESC O a to d.
KeyId RxvtCtrlCursor(char final) {
  switch (final) {
    case 'a':
      return {0, Named::Up};
    case 'b':
      return {0, Named::Down};
    case 'c':
      return {0, Named::Right};
    case 'd':
      return {0, Named::Left};
    default:
      return {};
  }
}

Step DecodeSs3(std::string_view bytes, std::size_t start, unsigned prefixMods, bool idle) {
  std::size_t i = start;
  int value = -1;
  // Old xterms put the modifier between O and the letter: ESC O 2 P.
  for (; i < bytes.size() && i - start < LongestSequence; ++i) {
    char ch = bytes[i];
    if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (ch - '0');
      if (value > 100) value = 100;
    } else if (ch != ';') {
      break;
    }
  }
  if (i >= bytes.size()) return idle ? Nothing(bytes.size()) : Incomplete();
  char final = bytes[i];
  // A control byte cannot end the sequence: it is a key of its own, and a
  // bare ESC O before it was Alt+O.
  if (static_cast<unsigned char>(final) < 0x20 || static_cast<unsigned char>(final) >= 0x7F)
    return i == start && prefixMods == 0 ? AltChar(2, 'O') : Nothing(i);
  std::size_t length = i + 1;
  auto mods = ModifierParameter(value);
  if (!mods) return Nothing(length);
  unsigned all = *mods | prefixMods;
  if (auto ch = KeypadChar(final))
    return all & AltKey ? AltChar(length, *ch) : GivesChar(length, *ch);
  if (KeyId ctrl = RxvtCtrlCursor(final); Known(ctrl))
    return Gives(length, ScanOf(ctrl, all | CtrlKey));
  KeyId key = LetterKey(final);
  if (!Known(key) || key.named == Named::BackTab) return Nothing(length);
  return Gives(length, ScanOf(key, all));
}

Step DecodeEscape(std::string_view bytes, bool idle, TermFamily family) {
  if (bytes.size() == 1) return idle ? Step{1, KeyEvent{{}, true}, false} : Incomplete();
  char next = bytes[1];
  if (next == '[') return DecodeCsi(bytes, 2, 0, idle, family);
  if (next == 'O') {
    if (bytes.size() == 2) return idle ? AltChar(2, 'O') : Incomplete();
    return DecodeSs3(bytes, 2, 0, idle);
  }
  if (next == Escape) {
    // Alt with a function or cursor key: rxvt sends ESC and then the key's own sequence.
    bool introducer = bytes.size() >= 3 && (bytes[2] == '[' || bytes[2] == 'O');
    if (introducer && bytes.size() >= 4) {
      if (bytes[2] == '[') return DecodeCsi(bytes, 3, AltKey, idle, family);
      return DecodeSs3(bytes, 3, AltKey, idle);
    }
    if (!idle && (bytes.size() == 2 || introducer)) return Incomplete();
    // Alt+Esc: two Escs at once, which no one types as two keys within the
    // lone Esc's wait.
    return AltChar(2, Escape);
  }
  if (static_cast<unsigned char>(next) >= 0x80) {
    Utf8 utf8 = DecodeUtf8(bytes.substr(1), idle);
    if (utf8.incomplete) return Incomplete();
    return Nothing(1 + utf8.length);  // Alt with a character outside ASCII has no code
  }
  return AltChar(2, next);
}

Step DecodeOne(std::string_view bytes, bool idle, TermFamily family) {
  auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x1b) return DecodeEscape(bytes, idle, family);
  if (first == 0x7f || first == 0x08) return GivesChar(1, 8);  // Backspace, whichever byte
  if (first == '\n') return GivesChar(1, '\r');  // the keypad's Enter, as tmux sends it
  if (first < 0x80) return GivesChar(1, first);
  return Utf8Key(bytes, idle);
}

}  // namespace

TermFamily TermFamilyOf(std::string_view term) {
  if (term.starts_with("rxvt") || term.starts_with("urxvt")) return TermFamily::Rxvt;
  if (term.starts_with("linux")) return TermFamily::Linux;
  return TermFamily::XtermLike;
}

DecodedKeys DecodeKeys(std::string_view bytes, bool idle, TermFamily family) {
  DecodedKeys out;
  while (out.consumed < bytes.size()) {
    Step step = DecodeOne(bytes.substr(out.consumed), idle, family);
    if (step.incomplete) break;
    if (step.key) out.keys.push_back(std::move(*step.key));
    out.consumed += step.length;
  }
  return out;
}

}  // namespace qth
