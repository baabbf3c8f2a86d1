#include <io.h>

#include <cstdio>

#include "turn_parts.h"

namespace qth::turn_parts {

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

}  // namespace qth::turn_parts
