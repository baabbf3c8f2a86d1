#include <windows.h>

#include <random>

#include "logs_parts.h"
#include "stations.h"

namespace qth::logs {
namespace {

constexpr int MostTemporaryAttempts = 100;
constexpr std::wstring_view UniqueLetters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int UniqueLength = 6;

// Text as UTF-8, as every other byte the program writes is: a narrow
// string would be in the Windows code page, and string() would throw on
// what that page cannot write.
std::string Utf8(const std::wstring& text) {
  const std::u8string bytes = std::filesystem::path(text).u8string();
  return std::string(bytes.begin(), bytes.end());
}

std::string Failure(const std::filesystem::path& file) {
  wchar_t text[256] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, text, sizeof text / sizeof text[0], nullptr);
  std::wstring message = text;
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  // The file named as every message names a file, whatever its characters.
  return Quoted(Utf8(file.native())) + ": " + Utf8(message);
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Identifies a file whatever name it was reached by.
bool FileIdentity(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info) != 0;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (handle_ < 0) return;
  CloseHandle(AsHandle(handle_));
  DeleteFileW(temporary_.c_str());
}

bool ReplacementFile::Open(const std::filesystem::path& file, std::string& error) {
  file_ = file;
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, UniqueLetters.size() - 1);
  for (int attempt = 0; attempt < MostTemporaryAttempts; ++attempt) {
    std::wstring name = file.wstring() + L".partial.";
    for (int i = 0; i < UniqueLength; ++i) name += UniqueLetters[letter(random)];
    HANDLE created = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      temporary_ = name;
      handle_ = reinterpret_cast<std::intptr_t>(created);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error = Failure(file);
  return false;
}

bool ReplacementFile::Write(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD count = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(AsHandle(handle_), bytes.data(), count, &written, nullptr) || written == 0) {
      error = Failure(temporary_);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool ReplacementFile::Finish(std::string& error) {
  if (!FlushFileBuffers(AsHandle(handle_))) {
    error = Failure(temporary_);
    return false;
  }
  CloseHandle(AsHandle(handle_));
  handle_ = -1;
  if (!MoveFileExW(temporary_.c_str(), file_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = Failure(file_);
    DeleteFileW(temporary_.c_str());
    return false;
  }
  return true;
}

bool IsStandardInput(const std::filesystem::path& file) {
  HANDLE named =
      CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION input{}, output{};
  const bool same =
      FileIdentity(GetStdHandle(STD_INPUT_HANDLE), input) && FileIdentity(named, output) &&
      input.dwVolumeSerialNumber == output.dwVolumeSerialNumber &&
      input.nFileIndexHigh == output.nFileIndexHigh && input.nFileIndexLow == output.nFileIndexLow;
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  return same;
}

}  // namespace qth::logs
