#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <string>
#include <vector>

#include "program.h"

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();  // the terminating zero
  return bytes;
}

// A standard handle the program was started without is given one on NUL
// before anything else is opened, the other way round (the input for
// writing, the outputs for reading), so that no file the program opens takes
// its place and reading or writing it fails as it did without one.
void FillClosedStandardHandles() {
  constexpr struct {
    DWORD handle;
    int fd;
  } Standard[] = {{STD_INPUT_HANDLE, 0}, {STD_OUTPUT_HANDLE, 1}, {STD_ERROR_HANDLE, 2}};
  for (const auto& standard : Standard) {
    const HANDLE given = GetStdHandle(standard.handle);
    if (given != nullptr && given != INVALID_HANDLE_VALUE) continue;
    const bool input = standard.fd == 0;
    const HANDLE nul =
        CreateFileW(L"NUL", input ? GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE) continue;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(nul), input ? _O_WRONLY : _O_RDONLY);
    if (fd < 0) {
      CloseHandle(nul);
      continue;
    }
    if (fd != standard.fd) {
      _dup2(fd, standard.fd);
      _close(fd);
    }
    SetStdHandle(standard.handle, reinterpret_cast<HANDLE>(_get_osfhandle(standard.fd)));
  }
}

// Standard input's buffer. The batch takes what the stream has ready
// without waiting, a block at a time, each handed from the reading thread
// to the answering one (a wait and a wake-up). On Windows the C++ library
// sees what a file holds beyond the buffer only in a stream opened binary,
// as standard input is here, and what a pipe holds not at all, so a pipe is
// read a buffer at a time: this size, not the library's few kilobytes,
// keeps those hand-offs few.
constexpr std::size_t InputBuffer = 64 * 1024;

// The streams' own buffers, not stdio's, as the command line wants them
// (its later call changes nothing), standard input's the one above. Like
// the library's own it is never destroyed: a reading thread left waiting on
// an input that never comes may be in it as the program ends.
void UnsyncStandardStreams() {
  auto* input =
      new __gnu_cxx::stdio_filebuf<char>(stdin, std::ios::in | std::ios::binary, InputBuffer);
  std::ios::sync_with_stdio(false);
  std::cin.rdbuf(input);
}

}  // namespace

// The wide command line: the arguments reach the program as UTF-8 whatever
// the console's code page, so that a pasted degree sign or prime is the
// same bytes as on any other system. The standard streams are set to binary
// so that a CR LF is read as a Unix build reads it and the output is the
// very same bytes, line feeds alone.
int wmain(int argc, wchar_t** argv) {
  FillClosedStandardHandles();
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  UnsyncStandardStreams();
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  return qth::RunQthgrids(arguments);
}
