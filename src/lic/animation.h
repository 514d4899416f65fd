#pragma once

#include <vector>

#include "fastlic/lic/lic_parameters.h"

namespace fastlic {

/// Moving streaks: N frames of one field whose noise seems to flow along the streamlines, in a
/// loop without a seam. Frame t convolves with the weights w_t(k), k = -K..K, a triangle ripple of
/// period P samples along the streamline, shifted by t / N of its period, on a floor, times a
/// window:
///
///   M      = N P
///   q(k,t) = (k N + (t mod N) P) mod M                      an integer in [0, M)
///   w_t(k) = h(k) (4 |2 q(k,t) - M| + M)
///   h(k)   = 1 for |k| = K, 2 for |k| < K                   (the trapezoid window)
///
/// The ripple 4 |2q - M| + M runs from M (at phase 1/2) to 5 M (at phase 0): every weight is
/// positive. Every quantity is an integer below 2^53, so the weights are exact on every machine
/// and frame t + N has frame t's weights, bit for bit.
///
/// What the weights guarantee, exactly: with N even, the mean over the N frames of w_t(k) is
/// 3 M h(k) for every k (the mean of the ripple does not depend on its phase); with P even and
/// 2K a multiple of P, every frame's weights have the same sum (the window holds whole periods,
/// its two half-weighted ends being the same phase). With both, on periodic axes without a mask
/// (where every centre has all its 2K + 1 samples) and one iteration, the mean over a full period
/// of the frames' intensities is, up to rounding, the intensity with the kernel h: the plain
/// convolution with its two end weights halved. The defaults (K = 10, P = 10) and every even N
/// qualify.

/// The ripple's default period in samples.
inline constexpr int kDefaultRipplePeriod = 10;
/// The most frames a loop has.
inline constexpr int kMostAnimationFrames = 1000;
/// The longest ripple period in samples.
inline constexpr int kMostRipplePeriod = 1000;

/// Throws std::invalid_argument naming the value out of its range: "frames must be 2 to 1000",
/// "ripple period must be 2 to 1000".
void validateAnimation(int frames, int ripplePeriod);

/// w_t(-K) .. w_t(K) of frame t (any t >= 0; t and t + N give the same) of a loop of N frames with
/// half-length K and ripple period P, as above. Throws std::invalid_argument for N or P out of
/// range, K outside 1 to 1000 or t < 0.
std::vector<double> animationWeights(long long frame, int frames, int halfLength, int ripplePeriod);

/// base with frame t's weights as its kernel (base's half-length, and its kernel replaced).
LicParameters animationFrameParameters(const LicParameters& base, long long frame, int frames,
                                       int ripplePeriod);

}  // namespace fastlic
