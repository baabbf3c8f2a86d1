// The program's whole life: start-up, the main menu, the run-again loop, the
// Esc trap and the exit sequence.
#pragma once

#include <filesystem>

#include "console.h"
#include "screens.h"

namespace qth {

inline constexpr const char* MenuTitle =
    "QTHGRIDS         Distance, Bearings and Locators         VERSION 3";
inline constexpr const char* RunAgainText = "<RETURN> run again  <ANY OTHER KEY> menu";
// After a distance and bearing, where a rotator is named.
inline constexpr const char* RunAgainTurnText =
    "<RETURN> run again  <T> turn short path  <L> long path  <ANY OTHER KEY> menu";
extern const char* const CreditLine;

// Runs the program on `console` until it ends; returns the exit status.
// With `turnAntenna`, the distance screens' run-again prompt also turns the
// antenna to the bearing shown (T) or the long path's (L).
int RunProgram(Console& console, const std::filesystem::path& homeFile,
               AntennaTurn turnAntenna = {});

}  // namespace qth
