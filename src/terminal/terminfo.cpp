#include "term_caps.h"

// The terminfo library, kept to this file and included last: its header
// defines macros named like everyday words.
#include <term.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>

namespace qth {
namespace {

constexpr int TermOk = 0;  // what setupterm returns on success

// Without the padding that terminals of old needed ("$<5>", a delay tputs
// would make): no terminal the program can reach waits for it.
std::string WithoutPadding(std::string text) {
  for (std::size_t start = text.find("$<"); start != std::string::npos;
       start = text.find("$<", start)) {
    std::size_t end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end + 1 - start);
  }
  return text;
}

std::string TermString(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

}  // namespace

// Expanding is the costly part of a cursor move or a colour change, and a
// screen asks for the same few again and again: each is kept once expanded.
// They are found by where the capability's text lies, which is quick, and
// the text is compared too, so that a capability never gets another's; the
// bound keeps the memory flat whatever is asked for.
std::string ExpandCap(const std::string& cap, int first, int second) {
  if (cap.empty()) return {};
  struct Key {
    const char* text;
    int first, second;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::uint64_t mixed = reinterpret_cast<std::uintptr_t>(key.text);
      for (int parameter : {key.first, key.second})
        mixed = (mixed ^ static_cast<std::uint32_t>(parameter)) * 0x9e3779b97f4a7c15;
      return static_cast<std::size_t>(mixed ^ (mixed >> 29));
    }
  };
  struct Expansion {
    std::string cap, text;
  };
  constexpr std::size_t MostKept = 4096;
  thread_local std::unordered_map<Key, Expansion, KeyHash> kept;
  const Key key{cap.data(), first, second};
  auto found = kept.find(key);
  if (found != kept.end() && found->second.cap == cap) return found->second.text;
  const char* text = tiparm(cap.c_str(), first, second);
  std::string expanded = text ? WithoutPadding(text) : "";
  if (kept.size() >= MostKept) kept.clear();
  kept[key] = Expansion{cap, expanded};
  return expanded;
}

std::optional<TermCaps> ReadTermCaps(const std::string& term, bool utf8, int fd) {
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(term.empty() ? nullptr : term.c_str(), fd, &status) != TermOk) {
    set_curterm(previous);
    return std::nullopt;
  }
  TermCaps caps;
  std::string* strings[] = {
      &caps.cup,   &caps.hpa,   &caps.vpa,   &caps.cuf,   &caps.cub,   &caps.cud,  &caps.cuu,
      &caps.ech,   &caps.rep,   &caps.setaf, &caps.setab, &caps.setf,  &caps.setb, &caps.cr,
      &caps.el,    &caps.clear, &caps.sgr0,  &caps.bold,  &caps.dim,   &caps.rev,  &caps.smacs,
      &caps.rmacs, &caps.acsc,  &caps.smcup, &caps.rmcup, &caps.enacs, &caps.cnorm};
  const char* names[] = {"cup",   "hpa",   "vpa",   "cuf",   "cub",   "cud",  "cuu",
                         "ech",   "rep",   "setaf", "setab", "setf",  "setb", "cr",
                         "el",    "clear", "sgr0",  "bold",  "dim",   "rev",  "smacs",
                         "rmacs", "acsc",  "smcup", "rmcup", "enacs", "cnorm"};
  static_assert(std::size(strings) == std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) *strings[i] = TermString(names[i]);
  caps.bce = tigetflag(const_cast<char*>("bce")) > 0;
  caps.am = tigetflag(const_cast<char*>("am")) > 0;
  caps.xenl = tigetflag(const_cast<char*>("xenl")) > 0;
  caps.colours = std::max(0, tigetnum(const_cast<char*>("colors")));
  // Direct colour is told by a flag, or by a number of bits a colour.
  caps.direct = tigetflag(const_cast<char*>("RGB")) > 0 || tigetnum(const_cast<char*>("RGB")) > 0 ||
                tigetflag(const_cast<char*>("Tc")) > 0;
  caps.rowCount = std::max(1, tigetnum(const_cast<char*>("lines")));
  caps.columnCount = std::max(1, tigetnum(const_cast<char*>("cols")));
  caps.utf8 = utf8;
  TERMINAL* mine = set_curterm(previous);
  del_curterm(mine);
  return caps;
}

}  // namespace qth
