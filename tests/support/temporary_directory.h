// A fresh directory of the test's own, removed afterwards. Tests run in
// processes of their own at the same moment, so the name is made unique by
// the system, which makes a directory only where no name stands, never by
// a clock or a test's name.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qth {

class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(std::string_view prefix) {
    static constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, Letters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name(prefix);
      name += '-';
      for (int i = 0; i < 8; ++i) name += Letters[pick(random)];
      const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
      if (std::filesystem::create_directory(path)) {
        path_ = path;
        return;
      }
    }
    throw std::runtime_error("no temporary directory could be made");
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qth
