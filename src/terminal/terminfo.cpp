#include "term_caps.h"

// The terminfo library, kept to this file and included last: its header
// defines macros named like everyday words.
#include <term.h>

#include <algorithm>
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
// screen asks for the same few again and again: each is expanded once. The
// bound keeps the memory flat whatever is asked for.
std::string ExpandCap(const std::string& cap, int first, int second) {
  if (cap.empty()) return {};
  constexpr std::size_t MostKept = 4096;
  thread_local std::unordered_map<std::string, std::string> expanded;
  std::string key = cap;
  for (int parameter : {first, second}) {
    key += '\0';
    key.append(reinterpret_cast<const char*>(&parameter), sizeof parameter);
  }
  auto found = expanded.find(key);
  if (found != expanded.end()) return found->second;
  const char* text = tiparm(cap.c_str(), first, second);
  std::string result = text ? WithoutPadding(text) : "";
  if (expanded.size() >= MostKept) expanded.clear();
  expanded.emplace(std::move(key), result);
  return result;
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
