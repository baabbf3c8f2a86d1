#include "storage.h"

namespace qth {

void LoadHomeStation(HomeStation& home, const std::filesystem::path&) {
  home.Known = false;
}
bool SaveHomeStationFile(const HomeStation&, const std::filesystem::path&) {
  return false;
}
std::string HomeStationFileText(const HomeStation&) {
  return {};
}
bool ReadHomeStationText(std::string_view, HomeStation&) {
  return false;
}
Position HomeStationPosition(const HomeStation&) {
  return {};
}
void ShowHomeStation(Console&, float, const HomeStation&) {}

}  // namespace qth
