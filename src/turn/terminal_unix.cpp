#include <unistd.h>

#include "turn_parts.h"

namespace qth::turn_parts {

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace qth::turn_parts
