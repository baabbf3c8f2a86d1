// The home station file on Windows: wide-character paths, so that any
// current directory serves, a name in any script included; a temporary
// opened with no sharing at all, so that a start in the same directory sees
// it held for as long as its writer lives; FlushFileBuffers, and
// MoveFileExW, which puts it in the file's place in one step.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "file_layer.h"
#include "storage.h"

namespace qth::file_layer {
namespace {

constexpr int MostTemporaryAttempts = 100;
constexpr DWORD NoSharing = 0;
constexpr DWORD AnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes the handle it holds when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  void Close() {
    if (Valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// The system's reasons in the words errno gives them, so that messages read
// as they do on other systems.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;  // held open by another program: FileErrorText names it
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

bool IsPlainFile(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Opens the file to read it, making it empty first when it is absent and
// `create` is set. Only a plain file of that very name is ever made:
// CREATE_NEW refuses anything already in its place, and with the reparse
// point itself opened a link there never makes its target.
HANDLE OpenToRead(const std::filesystem::path& file, bool create) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, AnySharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE || !create || GetLastError() != ERROR_FILE_NOT_FOUND)
    return handle;
  handle = CreateFileW(file.c_str(), GENERIC_READ, AnySharing, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
  // Made by another start in the meantime, or a dangling link, which stays
  // absent.
  return CreateFileW(file.c_str(), GENERIC_READ, AnySharing, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::optional<std::string> ReadUpToLimit(HANDLE handle) {
  std::string data(MostBytesRead, '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    DWORD n = 0;
    if (!ReadFile(handle, data.data() + got, static_cast<DWORD>(data.size() - got), &n, nullptr))
      return std::nullopt;
    if (n == 0) break;
    got += n;
  }
  data.resize(got);
  return data;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0)
      return false;
    bytes.remove_prefix(n);
  }
  return true;
}

// A user who set the read-only attribute, or who may not write into the
// file, asked for it to be kept as it is; replacing it would go behind
// their back. Opening it for writing without truncating asks the system
// for whatever other reason it has, and changes nothing. A link is not
// followed: the replacement takes the link's place and leaves its target
// alone.
bool MayWriteInto(const std::filesystem::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  if (!IsPlainFile(attributes) || (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  Handle handle(CreateFileW(file.c_str(), GENERIC_WRITE, AnySharing, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return handle.Valid() || GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::wstring UniqueLettersFrom(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pick(0, UniqueLetters.size() - 1);
  std::wstring letters;
  for (std::size_t i = 0; i < UniqueLength; ++i)
    letters += static_cast<wchar_t>(UniqueLetters[pick(random)]);
  return letters;
}

// Makes a fresh file beside the target under a name no other run has
// taken (CREATE_NEW fails on any name in use) and holds it unshared: no
// other program can open it, and a start that can has found its writer
// gone.
HANDLE CreateTemporary(const std::filesystem::path& file, std::filesystem::path& temporary) {
  std::random_device seed;
  std::mt19937 random(seed());
  std::wstring infix(TemporaryInfix.begin(), TemporaryInfix.end());
  for (int attempt = 0; attempt < MostTemporaryAttempts; ++attempt) {
    std::filesystem::path name = file.native() + infix + UniqueLettersFrom(random);
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, NoSharing, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      temporary = name;
      return handle;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// Written in full beside the target and flushed to the disc, then moved
// over it with the move itself written through: a crash, a full disc or a
// kill leaves the old file or the new one, never a torn one. The handle is
// closed just before the move, which needs the file unshared by us; a start
// that takes the temporary in that moment only makes the move, and so the
// store, fail.
bool ReplaceWhole(const std::filesystem::path& file, std::string_view bytes) {
  if (!MayWriteInto(file)) return false;
  std::filesystem::path temporary;
  Handle handle(CreateTemporary(file, temporary));
  if (!handle.Valid()) return false;
  const bool written = WriteAll(handle.Get(), bytes) && FlushFileBuffers(handle.Get());
  handle.Close();
  if (written && MoveFileExW(temporary.c_str(), file.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(temporary.c_str());
  return false;
}

// A temporary that no running program has open was left by a writer that
// ended before moving it. Opened unshared, so that the open fails while
// anyone holds it, and removed through that very handle, so that what is
// removed is what was judged: a small plain file with no other name, not a
// link.
void RemoveIfLeftOver(const std::filesystem::path& path) {
  Handle handle(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, NoSharing, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.Valid()) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.Get(), &info)) return;
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (!IsPlainFile(info.dwFileAttributes) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks != 1 ||
      size > MostBytesRead)
    return;
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &dispose, sizeof dispose);
}

}  // namespace qth::file_layer

namespace qth {

HomeStationFileBytes ReadHomeStationBytes(const std::filesystem::path& file, bool create) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !file_layer::IsPlainFile(attributes))
    return {HomeStationFileBytes::NotRegular, {}, 0};
  file_layer::Handle handle(file_layer::OpenToRead(file, create));
  if (!handle.Valid()) {
    const int error = file_layer::ErrnoOf(GetLastError());
    return {error == ENOENT ? HomeStationFileBytes::Absent : HomeStationFileBytes::Unreadable,
            {},
            error};
  }
  if (GetFileType(handle.Get()) != FILE_TYPE_DISK) return {HomeStationFileBytes::NotRegular, {}, 0};
  std::optional<std::string> bytes = file_layer::ReadUpToLimit(handle.Get());
  if (!bytes) return {HomeStationFileBytes::Unreadable, {}, file_layer::ErrnoOf(GetLastError())};
  return {HomeStationFileBytes::Read, std::move(*bytes), 0};
}

std::string FileErrorText(int error) {
  if (error == EBUSY) return "in use by another program";
  return std::strerror(error);
}

}  // namespace qth
