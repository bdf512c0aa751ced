#pragma once

#include "Patch.h"

// What the instrument plays of a factory sound: the trims applied as applying a sound
// applies them, then every value moved to what its parameter can hold.
namespace trims
{
slg4::Patch asParametersHoldIt (slg4::Patch p);
slg4::Patch trimmed (const slg4::Patch& generated, float levelMul, int toneStep);
} // namespace trims
