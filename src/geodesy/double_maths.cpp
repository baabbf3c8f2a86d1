// The sine, cosine and arctangent in double precision from basic operations
// alone; double_maths_parts.h holds them, for a double and for several at a
// time, with their bounds.
#include "double_maths_parts.h"
#include "fast_path.h"

namespace qth {

DoubleSinCos DoubleSinCosOf(double x) {
  const auto [s, c] = maths::SinCosOf(x);
  return {s, c};
}

double DoubleSineOf(double x) {
  const double a = std::fabs(x);
  if (!(a <= maths::kMostAngle)) return maths::kNaN;
  const auto [hi, lo, k] = maths::ReducedAngle(a);
  const auto quadrants = static_cast<long>(k);
  const double s = quadrants % 2 == 0 ? maths::SineNearZero(hi, lo) : maths::CosineNearZero(hi, lo);
  return (quadrants % 4 >= 2) != (x < 0) ? -s : s;
}

double DoubleArctangent(double q) {
  return maths::ArctangentOf(q);
}

}  // namespace qth
