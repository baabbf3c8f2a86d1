/*
 * Gives back no terminal, only a null pointer and an error text.
 */
#include "console.h"

namespace qth {

std::unique_ptr<Terminal> MakeTtyTerminal(std::string& error) {
  error = "qthgrids: the terminal adapter is not built yet";
  return nullptr;
}

}  // namespace qth
