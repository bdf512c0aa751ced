#pragma once

namespace slg4
{
// The two settings files the application reads, in JUCE's properties format.
enum class SettingsKind
{
    window,   // the standalone window's own: the sound, its place, the audio setup
    language, // the language file, which other programs of the maker may share
};
} // namespace slg4
