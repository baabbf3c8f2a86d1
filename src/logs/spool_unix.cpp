#include <cerrno>
#include <cstring>

#include "logs_parts.h"

namespace qth::logs {

// The C library's own: a file with no name, which no end of the program
// leaves behind.
std::FILE* OpenSpoolFile(std::string& error) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) error = std::strerror(errno);
  return file;
}

}  // namespace qth::logs
