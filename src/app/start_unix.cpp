#include "program.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The arguments are bytes, and the standard streams translate nothing.
int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Blocks of a megabyte or more, the room of an uncommonly large record,
  // go back to the system when freed rather than staying with the heap
  // that held them, one heap a thread: memory stays that of the records in
  // flight whatever the number of threads.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
  return qth::RunQthgrids(std::vector<std::string>(argv, argv + argc));
}
