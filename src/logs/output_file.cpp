#include "logs_parts.h"
#include "numbers.h"
#include "queries.h"

namespace qth::logs {

void OpenOutputFile(std::string_view input, std::string_view output, ReplacementFile& file) {
  const std::filesystem::path outputPath = PathOfArgument(output);
  std::error_code ignored;
  const bool itself = input == "-"
                          ? IsStandardInput(outputPath)
                          : std::filesystem::equivalent(PathOfArgument(input), outputPath, ignored);
  if (itself)
    FailUsage(Quoted(output) +
              ": is the input itself; write the log to another file, then move it");
  std::string error;
  if (!file.Open(outputPath, error)) FailQuery(error);
}

}  // namespace qth::logs
