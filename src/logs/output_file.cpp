#include <cerrno>
#include <cstring>
#include <fstream>

#include "logs_parts.h"
#include "numbers.h"
#include "queries.h"
#include "storage.h"

namespace qth::logs {

std::istream& OpenInputFile(std::string_view input, std::istream& standardInput,
                            std::ifstream& file) {
  if (input == "-") return standardInput;
  // A directory is named as one: Unix would open it and fail at the first
  // read, Windows would call it no more than "Permission denied".
  std::error_code ignored;
  if (std::filesystem::is_directory(PathOfArgument(input), ignored))
    FailQuery(Quoted(input) + ": " + std::strerror(EISDIR));
  file.open(PathOfArgument(input), std::ios::binary);
  if (!file) FailQuery(Quoted(input) + ": " + std::strerror(errno));
  return file;
}

void OpenOutputFile(std::string_view input, std::string_view output, ReplacementFile& file) {
  const std::filesystem::path outputPath = PathOfArgument(output);
  // Only a file that is replaced is lost by reading it meanwhile; a
  // device or a pipe may be both.
  std::error_code ignored;
  const bool itself = input == "-"
                          ? IsStandardInput(outputPath)
                          : std::filesystem::equivalent(PathOfArgument(input), outputPath, ignored);
  if (itself && std::filesystem::is_regular_file(outputPath, ignored))
    FailUsage(Quoted(output) +
              ": is the input itself; write the log to another file, then move it");
  if (SameFileName(outputPath, HomeStationFileName))
    FailUsage(Quoted(output) + ": is the home station file, which the command line never writes");
  std::string error;
  if (!file.Open(outputPath, error)) FailQuery(error);
}

}  // namespace qth::logs
