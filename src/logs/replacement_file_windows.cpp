// The output file on Windows: CreateFileW to tell what the name leads to, a
// temporary made with CREATE_NEW and held unshared, FlushFileBuffers, and
// MoveFileExW, which replaces the file in one step.
#include <windows.h>

#include <random>

#include "logs_parts.h"
#include "stations.h"

namespace qth::logs {
namespace {

constexpr int MostTemporaryAttempts = 100;
constexpr std::wstring_view TemporaryInfix = L".partial.";
constexpr std::wstring_view UniqueLetters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t UniqueLength = 6;
constexpr DWORD NoSharing = 0;

// Text as UTF-8, as every other byte the program writes is: a narrow
// string would be in the Windows code page, and string() would throw on
// what that page cannot write.
std::string Utf8(const std::wstring& text) {
  const std::u8string bytes = std::filesystem::path(text).u8string();
  return std::string(bytes.begin(), bytes.end());
}

std::string SystemReason(DWORD error) {
  wchar_t text[256] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text / sizeof text[0], nullptr);
  std::wstring message = text;
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return Utf8(message);
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Identifies a file whatever name it was reached by.
bool FileIdentity(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info) != 0;
}

bool IsTemporaryOf(const std::wstring& entry, const std::wstring& file) {
  if (entry.size() != file.size() + TemporaryInfix.size() + UniqueLength ||
      CompareStringOrdinal(entry.c_str(), static_cast<int>(file.size()), file.c_str(),
                           static_cast<int>(file.size()), TRUE) != CSTR_EQUAL ||
      entry.compare(file.size(), TemporaryInfix.size(), TemporaryInfix) != 0)
    return false;
  for (std::size_t i = entry.size() - UniqueLength; i < entry.size(); ++i)
    if (UniqueLetters.find(entry[i]) == std::wstring_view::npos) return false;
  return true;
}

// A temporary of the file that can be opened unshared has no writer: while
// one lives it holds it unshared. It is removed through that very handle,
// so what is removed is what was judged: a plain file with no other name,
// not a link.
void RemoveLeftOvers(const std::filesystem::path& file) {
  const std::wstring base = file.filename().native();
  const std::filesystem::path directory = file.parent_path();
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileW((file.native() + std::wstring(TemporaryInfix) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsTemporaryOf(found.cFileName, base)) continue;
    const std::filesystem::path path = directory / found.cFileName;
    HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, NoSharing, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        info.nNumberOfLinks == 1) {
      FILE_DISPOSITION_INFO dispose{};
      dispose.DeleteFile = TRUE;
      SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
    }
    CloseHandle(handle);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The file itself where the name is a link: the rename replaces the target
// and keeps the link.
std::filesystem::path FinalName(HANDLE file, const std::filesystem::path& name) {
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetFinalPathNameByHandleW(file, final.data(),
                                                 static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
    if (size == 0) return name;
    if (size < final.size()) {
      final.resize(size);
      return final;
    }
    final.resize(size);
  }
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (handle_ < 0) return;
  CloseHandle(AsHandle(handle_));
  if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
}

// A device (NUL, CON) or a pipe is written straight through; a directory,
// a file with the read-only attribute and a file with other hard links are
// refused, as on Unix.
bool ReplacementFile::Open(const std::filesystem::path& file, std::string& error) {
  name_ = Quoted(Utf8(file.native()));
  file_ = file;
  const auto fail = [&](const std::string& why) {
    error = name_ + ": " + why;
    return false;
  };
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail("Is a directory");
  // Asked of the attribute itself: an open for writing may not refuse it
  // (an administrator's, or Wine's as root).
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return fail("has no write permission, and is kept as it is");
  HANDLE existing = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD reason = GetLastError();
    if (reason != ERROR_FILE_NOT_FOUND) return fail(SystemReason(reason));
  } else if (GetFileType(existing) != FILE_TYPE_DISK) {
    handle_ = reinterpret_cast<std::intptr_t>(existing);
    return true;
  } else {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(existing, &info) != 0;
    if (known && info.nNumberOfLinks > 1) {
      CloseHandle(existing);
      return fail("has " + std::to_string(info.nNumberOfLinks) +
                  " names (hard links), which a new file would part; write the log to another "
                  "file, then copy it over");
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) file_ = FinalName(existing, file);
    CloseHandle(existing);
  }
  RemoveLeftOvers(file_);
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, UniqueLetters.size() - 1);
  for (int attempt = 0; attempt < MostTemporaryAttempts; ++attempt) {
    std::wstring name = file_.native() + std::wstring(TemporaryInfix);
    for (std::size_t i = 0; i < UniqueLength; ++i) name += UniqueLetters[letter(random)];
    HANDLE created = CreateFileW(name.c_str(), GENERIC_WRITE, NoSharing, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      temporary_ = name;
      handle_ = reinterpret_cast<std::intptr_t>(created);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return fail(SystemReason(GetLastError()));
}

bool ReplacementFile::Write(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD count = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(AsHandle(handle_), bytes.data(), count, &written, nullptr) || written == 0) {
      error = name_ + ": " + SystemReason(GetLastError());
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool ReplacementFile::Finish(std::string& error) {
  if (temporary_.empty()) {
    CloseHandle(AsHandle(handle_));
    handle_ = -1;
    return true;
  }
  if (!FlushFileBuffers(AsHandle(handle_))) {
    error = name_ + ": " + SystemReason(GetLastError());
    return false;
  }
  CloseHandle(AsHandle(handle_));
  handle_ = -1;
  if (!MoveFileExW(temporary_.c_str(), file_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = name_ + ": " + SystemReason(GetLastError());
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

bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code failed;
  if (std::filesystem::equivalent(a, b, failed)) return true;
  const auto full = [&failed](const std::filesystem::path& name) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(name, failed), failed)
        .native();
  };
  const std::wstring first = full(a);
  if (failed) return false;
  const std::wstring second = full(b);
  return !failed &&
         CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace qth::logs
