#include "geodesy.h"

namespace qth {

double ArcSecondsToRadians(ArcSeconds x) {
  return (SinglePi * x) / 648000;
}
Position AntipodeOf(const Position& p) {
  return p;
}
double QuadrantAngle(double, double) {
  return 0;
}
double ScaledQuadrantAngle(double, float) {
  return 0;
}
EllipsePath GreatEllipsePath(double, double, double, double) {
  return {};
}
HomePath BeginPathResult(const Position&) {
  return {};
}
PathResult FinishPathResult(const HomePath&, const Position&) {
  return {};
}
PathResult ComputePathResult(const Position& home, const Position& dx) {
  return FinishPathResult(BeginPathResult(home), dx);
}

}  // namespace qth
