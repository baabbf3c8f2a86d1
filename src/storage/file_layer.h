// The home station file's few system calls, one file a system: reading the
// file, replacing it whole, and removing what a killed store left beside
// it. ReadHomeStationBytes (storage.h) is the system's too.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace qth::file_layer {

// The file the program writes is under 150 bytes; more than this is no home
// station file, and reading on would only spend memory.
inline constexpr std::size_t MostBytesRead = 64 * 1024;

// A temporary is "<file>.saving." and six letters or digits that make its
// name unique; nothing else is taken for one.
inline constexpr std::string_view TemporaryInfix = ".saving.";
inline constexpr std::size_t UniqueLength = 6;
inline constexpr std::string_view UniqueLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
template <class Char>
bool IsUniqueLetter(Char ch) {
  // A negative char is no letter of these, and converts to a large number.
  return static_cast<unsigned long>(ch) < 128 &&
         UniqueLetters.find(static_cast<char>(ch)) != std::string_view::npos;
}

// Writes `bytes` in full to a temporary beside `file`, brings it to the disc
// and puts it in the file's place in one step, so that the file is always
// the old one or the new one. False, the old file kept as it was, when that
// fails, and when the user made the file read-only or may not write into it.
bool ReplaceWhole(const std::filesystem::path& file, std::string_view bytes);

// Removes a temporary found beside the file when no running program holds
// it and it can be one of ours.
void RemoveIfLeftOver(const std::filesystem::path& temporary);

}  // namespace qth::file_layer
