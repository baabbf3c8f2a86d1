// Key records of the Windows console turned into our key codes. The console
// names each key by its virtual key and gives the character it types, so
// the PC keyboard's codes follow from the key and its modifiers directly.
#include <cstdint>

#include "console_host.h"
#include "terminal.h"

namespace qth {
namespace {

// The virtual keys this program knows.
namespace vk {
constexpr std::uint16_t Cancel = 0x03, Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10,
                        Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14, Escape = 0x1B,
                        Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26,
                        Right = 0x27, Down = 0x28, Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E,
                        LeftWin = 0x5B, RightWin = 0x5C, Apps = 0x5D, F1 = 0x70, F12 = 0x7B,
                        NumLock = 0x90, Scroll = 0x91, LeftShift = 0xA0, RightMenu = 0xA5;
}

struct Modifiers {
  bool shift, ctrl, alt;
};

Modifiers ModifiersOf(std::uint32_t state) {
  return {(state & control_key::Shift) != 0,
          (state & (control_key::LeftCtrl | control_key::RightCtrl)) != 0,
          (state & (control_key::LeftAlt | control_key::RightAlt)) != 0};
}

bool ModifierKey(std::uint16_t key) {
  switch (key) {
    case vk::Shift:
    case vk::Control:
    case vk::Menu:
    case vk::Capital:
    case vk::NumLock:
    case vk::Scroll:
    case vk::LeftWin:
    case vk::RightWin:
    case vk::Apps:
    case vk::Pause:
      return true;
    default:
      return key >= vk::LeftShift && key <= vk::RightMenu;
  }
}

// Some consoles (wine's among them) report a few keys by their scan code
// alone; the scan codes of the PC keyboard name them just as well.
std::uint16_t VirtualKeyOfScan(std::uint16_t scanCode) {
  switch (scanCode) {
    case 1:
      return vk::Escape;
    case 14:
      return vk::Back;
    case 15:
      return vk::Tab;
    case 28:
      return vk::Return;
    case 87:
      return vk::F1 + 10;
    case 88:
      return vk::F12;
    case scan::Home:
      return vk::Home;
    case scan::Up:
      return vk::Up;
    case scan::PageUp:
      return vk::Prior;
    case scan::Left:
      return vk::Left;
    case scan::Right:
      return vk::Right;
    case scan::End:
      return vk::End;
    case scan::Down:
      return vk::Down;
    case scan::PageDown:
      return vk::Next;
    case scan::Insert:
      return vk::Insert;
    case scan::Delete:
      return vk::Delete;
    default:
      if (scanCode >= scan::F1 && scanCode <= scan::F10) return vk::F1 + (scanCode - scan::F1);
      return 0;
  }
}

KeyEvent Character(int ch) {
  return KeyEvent{KeyCode(1, static_cast<char>(ch))};
}
KeyEvent Extended(int scanCode) {
  return KeyEvent{ExtendedKey(scanCode)};
}

// A typed character in code page 437, Delete (127) as Backspace as on any
// terminal; one outside code page 437 gives nothing.
std::optional<KeyEvent> TypedCharacter(char16_t ch) {
  if (ch == 127) return Character(8);
  if (ch < 128) return Character(ch);
  auto cp437 = UnicodeToCp437(ch);
  if (!cp437) return std::nullopt;
  return Character(*cp437);
}

// The cursor and editing keys: a code of their own plain and, for some of
// them, with Ctrl; with any other modifier the PC keyboard has none.
std::optional<KeyEvent> CursorKey(std::uint16_t key, Modifiers mods) {
  struct Codes {
    std::uint16_t key;
    int plain, ctrl;
  };
  static constexpr Codes Table[] = {
      {vk::Up, scan::Up, 0},
      {vk::Down, scan::Down, 0},
      {vk::Left, scan::Left, scan::CtrlLeft},
      {vk::Right, scan::Right, scan::CtrlRight},
      {vk::Home, scan::Home, scan::CtrlHome},
      {vk::End, scan::End, scan::CtrlEnd},
      {vk::Prior, scan::PageUp, scan::CtrlPageUp},
      {vk::Next, scan::PageDown, scan::CtrlPageDown},
      {vk::Insert, scan::Insert, 0},
      {vk::Delete, scan::Delete, 0},
  };
  for (const Codes& codes : Table) {
    if (codes.key != key) continue;
    if (mods.shift || mods.alt) return std::nullopt;
    int code = mods.ctrl ? codes.ctrl : codes.plain;
    if (code == 0) return std::nullopt;
    return Extended(code);
  }
  return std::nullopt;
}

// Alt with a letter or a digit, named by the character or, where the
// console gives none, by the key, whose virtual key is the capital letter
// or the digit.
std::optional<KeyEvent> AltKey(std::uint16_t key, char16_t ch) {
  int named = ch != 0 ? ch : key;
  if (named >= 128) return std::nullopt;
  auto code = AltCharacterScan(named);
  if (!code) return std::nullopt;
  return Extended(*code);
}

}  // namespace

std::optional<KeyEvent> TranslateConsoleKey(const ConsoleKeyRecord& record) {
  char16_t ch = record.character;
  if (!record.down) {
    // A character typed as Alt and its number on the keypad comes with
    // the release of Alt.
    if (record.virtualKey == vk::Menu && ch != 0) return TypedCharacter(ch);
    return std::nullopt;
  }
  std::uint16_t key =
      record.virtualKey != 0 ? record.virtualKey : VirtualKeyOfScan(record.scanCode);
  Modifiers mods = ModifiersOf(record.controlKeys);
  if (ModifierKey(key)) return std::nullopt;
  // Ctrl and Alt together are AltGr on many keyboards: what they type is a
  // character like any other.
  if (mods.ctrl && mods.alt && ch >= u' ' && ch != 127) return TypedCharacter(ch);

  if (key >= vk::F1 && key <= vk::F12)
    return Extended(FunctionKeyScan(key - vk::F1 + 1, mods.shift, mods.ctrl, mods.alt));
  if (auto cursor = CursorKey(key, mods)) return cursor;
  switch (key) {
    case vk::Escape:
      // Some consoles give Esc no character; the key is Esc all the same.
      if (mods.alt) return mods.ctrl ? std::nullopt : AltKey(key, 27);
      if (mods.shift || mods.ctrl) return Character(27);
      return KeyEvent{{}, true};
    case vk::Return:
      return mods.alt ? std::nullopt : std::optional(Character(13));
    case vk::Back:
      return mods.alt ? std::nullopt : std::optional(Character(8));
    case vk::Tab:
      if (mods.alt) return std::nullopt;
      return mods.shift && !mods.ctrl ? Extended(scan::ShiftTab) : Character(9);
    case vk::Snapshot:
      return mods.ctrl && !mods.alt ? std::optional(Extended(scan::CtrlPrintScreen)) : std::nullopt;
    case vk::Cancel:
      return std::nullopt;  // Ctrl+Break: no key of the PC keyboard's
    default:
      break;
  }
  // Ctrl+Alt with a key that types nothing has no code, as Alt with a
  // control character has none.
  if (mods.alt) return mods.ctrl ? std::nullopt : AltKey(key, ch);
  if (ch == 0) return std::nullopt;
  return TypedCharacter(ch);
}

}  // namespace qth
