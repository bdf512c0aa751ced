#pragma once

// Limits of the audio that the processor and the settings rules share.
namespace slg4
{
// The highest sample rate the synth prepares for; above it (or at 0 or below) it stays
// silent, and a stored audio setup asking for more is no setup a device can have.
inline constexpr double kMaxSampleRate = 1536000.0;
} // namespace slg4
