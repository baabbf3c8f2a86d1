// The command line's own pieces beside the options: the batch, one query a
// line, and the splitting of its lines into words.
#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "queries.h"

namespace qth::cli {

// Splits a line at its blanks and tabs.
void SplitWords(std::string_view text, std::vector<std::string_view>& words);

int RunBatch(const Options& options, int jobs, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace qth::cli
