#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "program.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A standard descriptor the program was started without is given one on
// /dev/null before anything else is opened, so that no file the program
// opens (an output file's temporary) can take its number and be read as the
// input or written as the messages. It is opened the other way round (the
// input for writing, the outputs for reading), so that reading or writing
// it fails as it did while closed, and a closed standard input is still an
// error rather than an empty log.
void FillClosedStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

// The arguments are bytes, and the standard streams translate nothing.
int main(int argc, char** argv) {
  FillClosedStandardDescriptors();
#ifdef __GLIBC__
  // Blocks of a megabyte or more, the room of an uncommonly large record,
  // go back to the system when freed rather than staying with the heap
  // that held them, one heap a thread: memory stays that of the records in
  // flight whatever the number of threads.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
  return qth::RunQthgrids(std::vector<std::string>(argv, argv + argc));
}
