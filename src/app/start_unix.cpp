#include "program.h"

// The arguments are bytes, and the standard streams translate nothing.
int main(int argc, char** argv) {
  return qth::RunQthgrids(std::vector<std::string>(argv, argv + argc));
}
