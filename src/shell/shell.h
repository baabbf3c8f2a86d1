// The program's whole life: start-up, the main menu, the run-again loop, the
// Esc trap and the exit sequence.
#pragma once

#include <filesystem>

#include "console.h"

namespace qth {

inline constexpr const char* MenuTitle =
    "QTHGRIDS         Distance, Bearings and Locators         VERSION 3";
inline constexpr const char* RunAgainText = "<RETURN> run again  <ANY OTHER KEY> menu";
extern const char* const CreditLine;

// Runs the program on `console` until it ends; returns the exit status.
int RunProgram(Console& console, const std::filesystem::path& homeFile);

}  // namespace qth
