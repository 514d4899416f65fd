#pragma once

namespace fastlic {

/// One fourth-order Runge-Kutta step of every chain in position[0..kValues), each chain by its
/// own signed step length in step: k1 = h d(p), k2 = h d(p + k1/2), k3 = h d(p + k2/2),
/// k4 = h d(p + k3), p += k1/6 + k2/3 + k3/3 + k4/6, where d is the field's direction at a point.
/// at[n] holds the field's key for position[n] on entry and for the moved position on return.
///
/// Lanes is any type with element-wise + and * and scalar * (three components for a single
/// point, or a vector register holding the (x, y) of several chains); Field supplies
/// key(Lanes) -> Key and direction(Key) -> Lanes. The streamline tracer and every batch kernel
/// are instances of this one step, so they perform the same IEEE operations in the same order.
template <typename Field, typename Lanes, typename Key, int kValues>
inline void rungeKuttaStep(const Field& field, Lanes (&position)[kValues], Key (&at)[kValues],
                           const Lanes (&step)[kValues]) {
  // 1 / 6 and 1 / 3 are the rounded reciprocals that dividing by 6 and 3 through a reciprocal
  // uses, so multiplying by them is that division.
  constexpr double kSixth = 1.0 / 6.0;
  constexpr double kThird = 1.0 / 3.0;
  // Each stage runs across all chains before the next, so that independent chains sit side by
  // side in the instruction stream and the processor overlaps their latencies.
  // The weighted sum ((k1/6 + k2/3) + k3/3) + k4/6 is built up as each stage's k is known: the
  // same additions in the same order (another order changes the last bit of the positions), with
  // one sum per chain live instead of three stages' k.
  Lanes sum[kValues];
  Key next[kValues];
  for (int n = 0; n < kValues; ++n) {
    const Lanes k1 = step[n] * field.direction(at[n]);
    sum[n] = kSixth * k1;
    next[n] = field.key(position[n] + 0.5 * k1);
  }
  for (int n = 0; n < kValues; ++n) {
    const Lanes k2 = step[n] * field.direction(next[n]);
    sum[n] = sum[n] + kThird * k2;
    next[n] = field.key(position[n] + 0.5 * k2);
  }
  for (int n = 0; n < kValues; ++n) {
    const Lanes k3 = step[n] * field.direction(next[n]);
    sum[n] = sum[n] + kThird * k3;
    next[n] = field.key(position[n] + k3);
  }
  for (int n = 0; n < kValues; ++n) {
    const Lanes k4 = step[n] * field.direction(next[n]);
    position[n] = position[n] + (sum[n] + kSixth * k4);
    at[n] = field.key(position[n]);
  }
}

/// rungeKuttaStep for a field without sign (v and -v the same direction). Each chain keeps a
/// reference direction: each stage's direction is negated, lane by lane, where its dot product
/// with the reference is negative; the first stage's reference is reference[n], the later ones'
/// that first stage's direction after its negation, which also becomes reference[n] for the next
/// step. A zero or NaN dot product negates nothing.
///
/// Field supplies, besides key: Direction direction(Key), Direction orient(Direction v,
/// Direction r) (v negated where dot(v, r) < 0) and Lanes motion(Direction) (what moves the
/// position).
template <typename Field, typename Lanes, typename Key, int kValues>
inline void headlessRungeKuttaStep(const Field& field, Lanes (&position)[kValues],
                                   Key (&at)[kValues], const Lanes (&step)[kValues],
                                   typename Field::Direction (&reference)[kValues]) {
  using Direction = typename Field::Direction;
  constexpr double kSixth = 1.0 / 6.0;
  constexpr double kThird = 1.0 / 3.0;
  Direction v1[kValues];
  Lanes k1[kValues];
  Lanes k2[kValues];
  Lanes k3[kValues];
  Key next[kValues];
  for (int n = 0; n < kValues; ++n) {
    v1[n] = field.orient(field.direction(at[n]), reference[n]);
    k1[n] = step[n] * field.motion(v1[n]);
    next[n] = field.key(position[n] + 0.5 * k1[n]);
  }
  for (int n = 0; n < kValues; ++n) {
    k2[n] = step[n] * field.motion(field.orient(field.direction(next[n]), v1[n]));
    next[n] = field.key(position[n] + 0.5 * k2[n]);
  }
  for (int n = 0; n < kValues; ++n) {
    k3[n] = step[n] * field.motion(field.orient(field.direction(next[n]), v1[n]));
    next[n] = field.key(position[n] + k3[n]);
  }
  for (int n = 0; n < kValues; ++n) {
    const Lanes k4 = step[n] * field.motion(field.orient(field.direction(next[n]), v1[n]));
    position[n] =
        position[n] + (((kSixth * k1[n] + kThird * k2[n]) + kThird * k3[n]) + kSixth * k4);
    at[n] = field.key(position[n]);
    reference[n] = v1[n];
  }
}

}  // namespace fastlic
