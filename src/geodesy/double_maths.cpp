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
  return maths::SineOf(x);
}

double DoubleArctangent(double q) {
  return maths::ArctangentOf(q);
}

}  // namespace qth
