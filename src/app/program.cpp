#include "program.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "cli.h"
#include "turn.h"

namespace qth {
namespace {

// "--name=value" or "--name value"; none when the word is no such option.
std::optional<std::string> ScreenOption(const std::vector<std::string>& arguments, std::size_t& i,
                                        std::string_view name) {
  const std::string& word = arguments[i];
  if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=') {
    return word.substr(name.size() + 1);
  }
  if (word != name || i + 1 >= arguments.size()) return std::nullopt;
  return arguments[++i];
}

// The words that start the full screen with a rotator: --rotator, --range,
// or both, each once, where a rotator is named by --rotator or by
// QTHGRIDS_ROTATOR. False for any other words, which are the command
// line's. Throws RotatorUsageError for a malformed value.
bool ReadScreenWords(const std::vector<std::string>& arguments,
                     std::optional<ScreenRotator>& rotator) {
  std::optional<std::string> address, range;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!address && (address = ScreenOption(arguments, i, "--rotator"))) continue;
    if (!range && (range = ScreenOption(arguments, i, "--range"))) continue;
    return false;
  }
  if (!address && std::getenv(RotatorVariable) == nullptr) return false;
  ScreenRotator chosen;
  chosen.address =
      ChosenRotator(address ? std::optional<std::string_view>(*address) : std::nullopt);
  if (range) chosen.range = ParseRotatorRange(*range, "--range");
  rotator = chosen;
  return true;
}

}  // namespace

int RunQthgrids(const std::vector<std::string>& arguments) {
  std::optional<ScreenRotator> rotator;
  try {
    if (arguments.size() <= 1 && std::getenv(RotatorVariable) == nullptr) {
      return RunFullScreen(std::nullopt);
    }
    if (ReadScreenWords(arguments, rotator)) return RunFullScreen(rotator);
  } catch (const RotatorUsageError& error) {
    std::cerr << "qthgrids: " << error.what() << '\n';
    return 2;
  }
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // The streams' own buffers, not stdio's: the batch reads and writes in
  // blocks and can tell when its input would make it wait.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  return RunCommandLine(static_cast<int>(argv.size()), argv.data(), std::cin, std::cout, std::cerr);
}

}  // namespace qth
