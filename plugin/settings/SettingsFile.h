#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "FileIdentity.h"

// Setting a damaged settings file aside: it is kept whole beside its name as
// "<name>.damaged" (or "<name>.damaged-2" and on, never over an earlier copy), so that the
// player's settings are never lost to a start with defaults. And where the standalone
// window's own settings file lies.
namespace slg4
{
// How many set-aside copies a settings file may have. Past them a file that fails is left
// in place, unread.
inline constexpr int kDamagedCopies = 10;

// Where a damaged settings file is kept: "<name>.damaged" for the first copy,
// "<name>.damaged-<copy>" for the later ones.
juce::File damagedFileFor (const juce::File& file, int copy = 1);

enum class SetAside
{
    done,     // the file lies beside under a name of its own (`copy`)
    gone,     // nothing lies at the name any more
    changed,  // another file lies at the name now: nothing was moved, or it went back
    allTaken, // every name for a copy holds an earlier file: the file stays in place
    notMoved, // it could not be moved (a read-only folder, ...): `whyNot`
};

struct SetAsideResult
{
    SetAside what = SetAside::notMoved;
    juce::File copy;
    juce::String whyNot;
};

// Moves the file at the name aside, but only the file that was judged (`judged`): the name
// is checked just before the move, and the copy just after it. Should another file have
// come in between, it goes back unless the name was taken again.
SetAsideResult setAsideIfStill (const juce::File& file, const FileIdentity& judged);

// The options of the standalone window's own settings (audio setup, window place, the
// last state): those JUCE's standalone application uses, on Linux ~/.config/SLINGREV.settings.
juce::PropertiesFile::Options windowSettingsOptions();
} // namespace slg4
