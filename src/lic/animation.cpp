/*
 * Computes the kernel weights of each frame of a looping animation, using integer arithmetic.
 * animationWeights checks every range first, and animationFrameParameters then puts the weights
 * into a copy of the base parameters as a kWeights kernel.
 */
#include "fastlic/lic/animation.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fastlic {

namespace {

constexpr int kMostHalfLength = 1000;

void require(bool condition, const std::string& message) {
  if (!condition) throw std::invalid_argument(message);
}

}  // namespace

void validateAnimation(int frames, int ripplePeriod) {
  require(frames >= 2 && frames <= kMostAnimationFrames,
          "frames must be 2 to " + std::to_string(kMostAnimationFrames));
  require(ripplePeriod >= 2 && ripplePeriod <= kMostRipplePeriod,
          "ripple period must be 2 to " + std::to_string(kMostRipplePeriod));
}

std::vector<double> animationWeights(long long frame, int frames, int halfLength,
                                     int ripplePeriod) {
  validateAnimation(frames, ripplePeriod);
  require(halfLength >= 1 && halfLength <= kMostHalfLength,
          "half-length must be 1 to " + std::to_string(kMostHalfLength));
  require(frame >= 0, "frame must be 0 or more");
  // Integers throughout: M <= 10^6 and every weight <= 10^7, all exact in a double.
  const long long n = frames;
  const long long p = ripplePeriod;
  const long long m = n * p;
  // Reducing the frame modulo N gives frames t and t + N the same shift: with N = 4 and P = 10,
  // frame 5 shifts by 10.
  const long long shift = (frame % n) * p;
  std::vector<double> weights;
  weights.reserve(2 * static_cast<std::size_t>(halfLength) + 1);
  for (long long k = -halfLength; k <= halfLength; ++k) {
    long long q = (k * n + shift) % m;
    // C++'s % keeps the sign of k, so a negative remainder is brought into [0, m): k = -1, N = 4,
    // shift 0, m = 40 gives -4, then 36.
    if (q < 0) q += m;
    // For q = 36 and m = 40 this is 4 * |72 - 40| + 40 = 168.
    const long long ripple = 4 * std::llabs(2 * q - m) + m;
    const long long window = (k == -halfLength || k == halfLength) ? 1 : 2;
    weights.push_back(static_cast<double>(window * ripple));
  }
  return weights;
}

LicParameters animationFrameParameters(const LicParameters& base, long long frame, int frames,
                                       int ripplePeriod) {
  LicParameters parameters = base;
  // Any kernel shape in base is dropped. base's half-length is range-checked in animationWeights,
  // which throws if it is out of range.
  parameters.kernel = LicKernelShape::kWeights;
  parameters.weights = animationWeights(frame, frames, base.halfLength, ripplePeriod);
  return parameters;
}

}  // namespace fastlic
