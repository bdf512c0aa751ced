#pragma once

// The engine's one soft saturation curve, over a lane type L (Lanes.h): c = x held to
// +-4, then c (27 + c^2) / (27 + 9 c^2), which rises smoothly to 172/171 at |x| >= 4.
// The voice filter and the master chain's distortion form its denominator in different
// orders, which round differently; each keeps its own order, so that every sound keeps
// its bits. Internal linkage, like the lanes.

#include "Lanes.h"

namespace slg4
{
namespace
{
inline constexpr float kSaturationLimit = 4.0f;
inline constexpr float kSaturationA = 27.0f; // c (A + c^2) / (A + B c^2)
inline constexpr float kSaturationB = 9.0f;

// The voice filter's drive and feedback: c^2 formed once, B c^2 from it; a NaN is held
// to -4.
template <class L>
inline L saturate (L x) noexcept
{
    const L c = lanes::min (lanes::max (x, lanes::splat<L> (-kSaturationLimit)), lanes::splat<L> (kSaturationLimit));
    const L c2 = c * c;
    return c * (kSaturationA + c2) / (kSaturationA + kSaturationB * c2);
}

// The master chain's distortion: B c c formed as (B c) c; a NaN passes.
template <class L>
inline L saturateDistortion (L x) noexcept
{
    const L c = lanes::min (lanes::splat<L> (kSaturationLimit), lanes::max (lanes::splat<L> (-kSaturationLimit), x));
    return c * (kSaturationA + c * c) / (kSaturationA + kSaturationB * c * c);
}
} // namespace
} // namespace slg4
