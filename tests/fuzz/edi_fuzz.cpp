// Arbitrary bytes as a REG1TEST (EDI) log, read and written back with the
// rule's points: a log is read or refused by its line alike either way, and
// the log written back claims what the rule gives, byte for byte the same
// when written back again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "contest.h"
#include "edi_parts.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

struct Rewritten {
  std::optional<std::uint64_t> faultLine;
  std::string out;
  qth::ContestSummary summary;
};

Rewritten Rewrite(const std::string& bytes) {
  std::istringstream in(bytes);
  std::ostringstream out;
  std::stringstream spool;
  qth::ContestScore score(qth::ContestRules().front());
  Rewritten rewritten;
  try {
    qth::logs::RewriteEdi(in, out, spool, score);
  } catch (const qth::logs::EdiError& error) {
    rewritten.faultLine = error.line;
    Require(out.str().empty());
  }
  rewritten.out = out.str();
  rewritten.summary = score.Summary();
  return rewritten;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  qth::ContestScore score(qth::ContestRules().front());
  std::optional<std::uint64_t> faultLine;
  try {
    qth::logs::ReadEdi(in, [&](const qth::Contact& contact) { score.Add(contact); });
  } catch (const qth::logs::EdiError& error) {
    faultLine = error.line;
    Require(error.line >= 1);
  }

  const Rewritten first = Rewrite(bytes);
  Require(first.faultLine == faultLine);
  if (faultLine) return 0;
  Require(first.summary.total == score.Summary().total);
  Require(first.summary.contacts == score.Summary().contacts);

  const Rewritten second = Rewrite(first.out);
  Require(!second.faultLine);
  Require(second.out == first.out);
  Require(second.summary.claimsDiffering == 0);
  Require(second.summary.total == first.summary.total);
  return 0;
}
