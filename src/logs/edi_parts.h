// REG1TEST (EDI) logs, read a line at a time and written back with the
// points a contest rule gives; the contest command's, and its tests'.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

#include "contest.h"

namespace qth::logs {

// A REG1TEST log that cannot be read, named by its line.
class EdiError : public std::runtime_error {
 public:
  EdiError(std::uint64_t line, const std::string& message);
  std::uint64_t line;
};
// The header's own claims, for setting against the computed ones.
struct EdiClaims {
  std::string home, band;                        // PWWLo, PBand
  std::optional<long long> qsos, qsoPoints;      // CQSOs, CQSOP
  std::optional<long long> squares, total;       // CWWLs, CToSc
  std::optional<std::string> odx;                // CODXC as written: call;WWL;km
  std::optional<std::uint64_t> declaredRecords;  // the N of [QSORecords;N]
};
// Reads an EDI log a line at a time, handing each contact over as it is
// read. Throws EdiError.
EdiClaims ReadEdi(std::istream& in, const std::function<void(const Contact&)>& each);

// Writes the log to `out` with each contact's points and the header's
// CQSOs, CQSOP, CWWLs, CToSc and CODXC as `score` (a fresh one) gives them,
// every other byte as it was; `each` sees every contact as it is scored.
// The header is held in memory while the contacts go to `spool` (empty,
// readable and writable: a temporary file); then the
// header and the spool go out. Throws EdiError, having written nothing to
// `out`.
EdiClaims RewriteEdi(std::istream& in, std::ostream& out, std::iostream& spool, ContestScore& score,
                     const std::function<void(const Contact&, const ScoredContact&)>& each = {});

}  // namespace qth::logs
