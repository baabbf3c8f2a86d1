// Arbitrary bytes from the terminal, decoded for every terminal family the
// way the terminal adapter decodes them: in pieces as they arrive, the
// unfinished tail kept for the next read, with pauses now and then.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal.h"

namespace {

using qth::DecodedKeys;
using qth::KeyEvent;
using qth::TermFamily;
using Keys = std::vector<KeyEvent>;

void Require(bool holds) {
  if (!holds) std::abort();
}

// The program reads a code as one character, or as 0 and a scan code; an
// Esc has no code at all, since it never reaches the entry fields.
bool WellFormed(const KeyEvent& key) {
  if (key.esc) return key.code.empty();
  bool character = key.code.size() == 1;
  bool extended = key.code.size() == 2 && key.code[0] == '\0' && key.code[1] != '\0';
  return character || extended;
}

// Bytes a UTF-8 character of two to four bytes can start with.
bool Utf8Lead(unsigned char ch) {
  return ch >= 0xC2 && ch <= 0xF4;
}

DecodedKeys Decode(std::string_view bytes, bool idle, TermFamily family) {
  DecodedKeys out = qth::DecodeKeys(bytes, idle, family);
  Require(out.consumed <= bytes.size());
  Require(out.keys.size() <= out.consumed);
  // After a pause nothing may wait any longer, or a key would never end.
  if (idle) Require(out.consumed == bytes.size());
  if (out.consumed < bytes.size()) {
    auto first = static_cast<unsigned char>(bytes[out.consumed]);
    Require(first == 0x1b || Utf8Lead(first));
  }
  // An Esc ends the program, so each one needs an ESC byte of its own.
  std::string_view used = bytes.substr(0, out.consumed);
  auto escBytes = std::count(used.begin(), used.end(), '\x1b');
  auto escKeys =
      std::count_if(out.keys.begin(), out.keys.end(), [](const KeyEvent& key) { return key.esc; });
  Require(escKeys <= escBytes);
  Require(std::all_of(out.keys.begin(), out.keys.end(), WellFormed));
  return out;
}

void Append(Keys& to, Keys&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A pause only settles the unfinished tail: what came before it is decoded
// as if the input had gone on.
void CheckPause(std::string_view bytes, TermFamily family) {
  DecodedKeys waiting = Decode(bytes, false, family);
  DecodedKeys paused = Decode(bytes, true, family);
  Keys expected = std::move(waiting.keys);
  Append(expected, Decode(bytes.substr(waiting.consumed), true, family).keys);
  Require(paused.keys == expected);
}

// One read of the terminal, and whether the input then paused.
struct Read {
  std::size_t length;
  bool pauseAfter;
};

// Bytes read in pieces give the keys that the same bytes give read at once,
// with one difference: a pause ends whatever was unfinished then. So the
// keys are those of each stretch between pauses, decoded whole.
void CheckReads(std::string_view bytes, TermFamily family, const std::vector<Read>& reads) {
  std::string pending;
  Keys got, expected;
  std::size_t at = 0, stretchStart = 0;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    std::size_t length = std::min(reads[i].length, bytes.size() - at);
    pending.append(bytes.substr(at, length));
    at += length;
    bool pause = reads[i].pauseAfter || i + 1 == reads.size();
    for (bool idle : {false, true}) {
      if (pending.empty() || (idle && !pause)) continue;
      DecodedKeys decoded = Decode(pending, idle, family);
      pending.erase(0, decoded.consumed);
      Append(got, std::move(decoded.keys));
    }
    if (pause) {
      Append(expected, Decode(bytes.substr(stretchStart, at - stretchStart), true, family).keys);
      stretchStart = at;
    }
  }
  Require(at == bytes.size() && pending.empty());
  Require(got == expected);
}

// The pieces and pauses come from the input itself, so that a finding
// replays the same way.
std::vector<Read> ReadsFrom(std::string_view bytes) {
  std::uint64_t state = 0xcbf29ce484222325u;
  for (char ch : bytes) state = (state ^ static_cast<unsigned char>(ch)) * 0x100000001b3u;
  std::vector<Read> reads;
  for (std::size_t total = 0; total < bytes.size();) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    std::size_t length = 1 + (state >> 8) % (state & 1 ? 4 : 64);
    reads.push_back({length, (state >> 40) % 8 == 0});
    total += length;
  }
  if (reads.empty()) reads.push_back({0, true});
  return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<Read> byteByByte(std::max<std::size_t>(size, 1), Read{1, false});
  const std::vector<Read> pieces = ReadsFrom(bytes);
  for (TermFamily family : {TermFamily::XtermLike, TermFamily::Rxvt, TermFamily::Linux}) {
    CheckPause(bytes, family);
    CheckReads(bytes, family, byteByByte);
    CheckReads(bytes, family, pieces);
  }
  return 0;
}
