#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

// The editor is written in Swedish; sprak puts its texts into English at run time
// when English is active (both flags below true), through one fixed table of pairs.
namespace sprak
{
// The About card's story, Swedish keys of the table (pass them through tr). The club's
// name has no pair: it reads the same in both languages.
extern const char* const kOmRubrik; // headline
extern const char* const kOmForst;  // first passage, before the club's name
extern const char* const kOmKlubb;  // the club's name (highlighted)
extern const char* const kOmSedan;  // second passage
extern const char* const kOmNamn;   // the studio's three instruments (highlighted)
extern const char* const kOmSlut;   // closing sentence

// One pair of the table: the Swedish text (the key) and its English text, both UTF-8.
struct Ordpar
{
    const char* sv;
    const char* en;
};

// The table, in order; the first pair of a Swedish key wins.
extern const Ordpar kOrdlista[];
extern const std::size_t kOrdlistaAntal;

// True once an editor has read the stored language; false at program start.
bool& laddat();

// True while English is chosen; on first use it takes !svenskDator().
bool& lage();

// English is active: laddat() && lage().
bool engelska();

// Reads one environment variable; an empty result means "not set".
using Miljo = std::function<juce::String (const char* name)>;

// The process environment.
Miljo processMiljo();

// Whether a locale text such as "sv_SE.UTF-8" names Swedish (begins with "sv", any case).
bool svenskKod (const juce::String& kod);

// Whether the desktop's language is Swedish: LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES, LANG; the first one set, not empty and not "C"/"POSIX" decides.
bool svenskDator();
bool svenskDator (const Miljo& miljo);

// Swedish text (exact UTF-8 bytes) -> English text; built once from kOrdlista.
const std::unordered_map<std::string, const char*>& karta();

// The English text of a Swedish text while English is active, else the text itself.
// White space around a known core is kept; a text without a pair comes back as it is.
juce::String tr (const juce::String& s);

// The options of the language settings file. On Linux the file lies at
// $XDG_CONFIG_HOME/Krumelstad/GJUTERIBODEN.settings (XDG_CONFIG_HOME when set and
// absolute, else ~/.config).
juce::PropertiesFile::Options installningar();
juce::PropertiesFile::Options installningar (const Miljo& miljo);

// The file those options name.
juce::File installningsFil();
juce::File installningsFil (const Miljo& miljo);

// The stored value of key "sprak", or empty when there is none or JUCE reads no settings
// from the file (missing, damaged, binary, huge, a folder, unreadable). JUCE itself tries
// the file first, away from the editor; a damaged one is set aside as "<name>.damaged".
juce::String lasSprak();
juce::String lasSprak (const juce::File& fil);

// Stores "en" or "sv" under "sprak" at once, keeping every other key of a valid file
// (a damaged one is set aside first). Returns whether the file now holds the value; a
// failure changes nothing else. Without a file: the language file, and when it must be
// tried first (another program changed it), the save goes off the message thread and
// this returns false at once; sprakVantarPaSparning tells how it ended.
bool sparaSprak (bool engelskt);
bool sparaSprak (const juce::File& fil, bool engelskt);

// Whether the last save of the choice to the language file (sparaSprak without a file)
// failed, or waits queued with no thread to do it: the choice waits to be saved, e.g. by
// the standalone's saver trying again.
bool sprakVantarPaSparning();

// The editor's start: reads the stored choice ("en" exactly means English, any other
// non-empty value Swedish, none means !svenskDator()) and sets both flags. Once the
// language is loaded, a later editor never waits on a trial of the file: while it must
// be tried, the language in use stays and the trial runs in the background.
void laddaSprak();
void laddaSprak (const juce::String& lagrat, const Miljo& miljo);

// Passes every text held by the standard widgets of a finished tree through tr
// (buttons, labels, combo items and placeholders, tooltips); nothing while Swedish.
void oversattAllt (juce::Component& root);
} // namespace sprak
