#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "logs_parts.h"

namespace qth::logs {
namespace {

std::string LastError() {
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

}  // namespace

// A file in the user's temporary folder that the system deletes when its
// handle is closed, which the end of the program does however it ends.
// The C library's tmpfile would make one in the root of the drive, which
// an ordinary user may not write.
std::FILE* OpenSpoolFile(std::string& error) {
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"qth", 0, name) == 0) {
    error = LastError();
    return nullptr;
  }
  const HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    DeleteFileW(name);
    return nullptr;
  }
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor == -1) {
    error = "no descriptor for the temporary file";
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "w+b");
  if (file == nullptr) {
    error = "no stream for the temporary file";
    _close(descriptor);
  }
  return file;
}

}  // namespace qth::logs
