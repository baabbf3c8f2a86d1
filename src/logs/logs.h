// Logs: an ADIF log read as it comes and written again with each contact's
// distance, or as a table of its contacts, and the summary of what was done;
// a contest log, EDI or ADIF, scored by a contest's rule.
#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "queries.h"

namespace qth::logs {

// What the log command takes beside the common options.
struct AdifOptions {
  std::string_view input = "-";
  std::string_view output;  // empty: standard output
  std::vector<std::string_view> from;
  bool overwrite = false;
  bool keepPlaceholders = false;  // JJ00, AA00, RR73 and 0 0 taken as places
  bool fillGrids = false;         // GRIDSQUARE and MY_GRIDSQUARE added from positions
};

// Returns the exit status, as the command line's commands do; the log, or
// its table, goes to `out` or to the output file, the summary to `err`.
int RunAdif(const Options& options, const AdifOptions& adif, int jobs, std::istream& in,
            std::ostream& out, std::ostream& err);

// What the contest command takes beside the common options.
struct ContestOptions {
  std::string_view input = "-";
  std::string_view output;  // empty: standard output
  std::vector<std::string_view> from;
  std::string_view rules;  // empty: the first rule, iaru-r1
  bool fix = false;        // the EDI log written back instead of its contacts
};

// Scores an EDI or an ADIF log, told apart by what it holds: a line a
// contact, or with `fix` the EDI log with the rule's points, to `out` or
// the output file; the summary to `err`. Returns the exit status.
int RunContest(const Options& options, const ContestOptions& contest, std::istream& in,
               std::ostream& out, std::ostream& err);

}  // namespace qth::logs
