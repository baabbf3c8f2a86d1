// Arbitrary bytes as a REG1TEST (EDI) log, read and written back with the
// rule's points: a log is read or refused by its line alike either way, and
// the log written back claims what the rule gives, byte for byte the same
// when written back again. The contest command on the same bytes, which
// tells the log's kind from its first bytes and reads them again, gives a
// status of 0 or 1 (2 for --fix of an ADIF log), and a log it writes back
// is the one written here. Run it in a directory of its own: an ADIF
// contact without a home of its own is answered from the home station file
// there, if any.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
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

struct Outcome {
  int status;
  std::string out;
};
Outcome RunContest(const std::string& bytes, bool fix) {
  std::vector<const char*> argv = {"qthgrids", "contest", "-"};
  if (fix) argv.push_back("--fix");
  std::istringstream in(bytes);
  std::ostringstream out, err;
  const int status = qth::RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err);
  return {status, out.str()};
}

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
  const Outcome lines = RunContest(bytes, false);
  Require(lines.status == 0 || lines.status == 1);
  const Outcome fixed = RunContest(bytes, true);
  Require(fixed.status == 0 || fixed.status == 1 || fixed.status == 2);
  if (fixed.status == 0) Require(!faultLine && fixed.out == first.out);
  if (fixed.status != 0) Require(fixed.out.empty());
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
