#include "Language.h"

#include "SettingsOpening.h"
#include "SettingsInBackground.h"
#include "SettingsTrial.h"
#include "SettingsWriting.h"

#include <atomic>
#include <cstdlib>
#include <iterator>

namespace sprak
{
#define SPRAK_PAR(sv, en)
#define SPRAK_OM(namn, sv, en) const char* const namn = sv;
#include "LanguageTable.inc"
#undef SPRAK_PAR
#undef SPRAK_OM

const char* const kOmKlubb = "Nitvarvet";

const Ordpar kOrdlista[] = {
#define SPRAK_PAR(sv, en) { sv, en },
#define SPRAK_OM(namn, sv, en) { sv, en },
#include "LanguageTable.inc"
#undef SPRAK_PAR
#undef SPRAK_OM
};

const std::size_t kOrdlistaAntal = std::size (kOrdlista);

bool& laddat()
{
    static bool flagga = false;
    return flagga;
}

bool& lage()
{
    static bool flagga = ! svenskDator();
    return flagga;
}

bool engelska() { return laddat() && lage(); }

Miljo processMiljo()
{
    return [] (const char* namn)
    {
        const char* v = std::getenv (namn);
        return v != nullptr ? juce::String::fromUTF8 (v) : juce::String();
    };
}

bool svenskKod (const juce::String& kod) { return kod.startsWithIgnoreCase ("sv"); }

bool svenskDator() { return svenskDator (processMiljo()); }

bool svenskDator (const Miljo& miljo)
{
    if (! miljo)
        return false;

    for (const char* namn : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        auto v = miljo (namn);

        // LANGUAGE is a priority list: its first entry counts.
        if (juce::String (namn) == "LANGUAGE")
            v = v.upToFirstOccurrenceOf (":", false, false);

        if (v.isEmpty() || v == "C" || v == "POSIX")
            continue;

        return svenskKod (v);
    }
    return false;
}

const std::unordered_map<std::string, const char*>& karta()
{
    static const std::unordered_map<std::string, const char*> m = []
    {
        std::unordered_map<std::string, const char*> k;
        k.max_load_factor (1.0f);
        k.reserve (kOrdlistaAntal);
        for (const auto& par : kOrdlista)
            k.emplace (par.sv, par.en); // emplace keeps the first pair of a key
        return k;
    }();
    return m;
}

namespace
{
const char* slaUpp (const juce::String& s)
{
    const auto& k = karta();
    const auto it = k.find (std::string (s.toRawUTF8()));
    return it != k.end() ? it->second : nullptr;
}
} // namespace

juce::String tr (const juce::String& s)
{
    if (! laddat() || ! lage() || s.isEmpty())
        return s;

    if (const char* en = slaUpp (s))
        return juce::String::fromUTF8 (en);

    const auto t = s.trim();
    if (t.isEmpty() || t == s)
        return s;

    const char* en = slaUpp (t);
    if (en == nullptr)
        return s;

    const int i = s.indexOf (t);
    return s.substring (0, i) + juce::String::fromUTF8 (en) + s.substring (i + t.length());
}

// Settings file --------------------------------------------------------------------

juce::PropertiesFile::Options installningar() { return installningar (processMiljo()); }

juce::PropertiesFile::Options installningar (const Miljo& miljo)
{
    juce::PropertiesFile::Options o;
    o.applicationName = "GJUTERIBODEN";
    o.filenameSuffix = ".settings";
    o.folderName = "Krumelstad";
    o.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    // An absolute folder name puts the file under the XDG configuration folder
    // instead of a visible folder in the home directory.
    juce::String bas = miljo ? miljo ("XDG_CONFIG_HOME") : juce::String();
    if (! juce::File::isAbsolutePath (bas))
    {
        auto hem = miljo ? miljo ("HOME") : juce::String();
        if (! juce::File::isAbsolutePath (hem))
            hem = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
        bas = juce::File (hem).getChildFile (".config").getFullPathName();
    }
    o.folderName = juce::File (bas).getChildFile ("Krumelstad").getFullPathName();
#else
    juce::ignoreUnused (miljo);
#endif
    return o;
}

juce::File installningsFil() { return installningar().getDefaultFile(); }

juce::File installningsFil (const Miljo& miljo) { return installningar (miljo).getDefaultFile(); }

juce::String lasSprak() { return lasSprak (installningsFil()); }

juce::String lasSprak (const juce::File& fil)
{
    if (fil == juce::File())
        return {};
    // Read as JUCE reads it, once JUCE itself has tried the file (a damaged one is set
    // aside); nothing is written.
    const auto pf = slg4::openSettingsFile (fil, installningar(), slg4::SettingsKind::language);
    return pf->getValue ("sprak");
}

namespace
{
std::atomic<bool>& vantarPaSparning()
{
    static std::atomic<bool> vantar { false };
    return vantar;
}

// The choice on its way to the file off the message thread: the latest one is saved.
std::atomic<bool>& onskatEngelskt()
{
    static std::atomic<bool> engelskt { false };
    return engelskt;
}
std::atomic<bool>& sparasIBakgrunden()
{
    static std::atomic<bool> sparas { false };
    return sparas;
}
} // namespace

bool sparaSprak (bool engelskt)
{
    // The window never waits on a trial: a file that another program changed is tried,
    // and the choice saved, off the message thread (after any save still on its way).
    const auto fil = installningsFil();
    if (slg4::backgroundWorkPending() || slg4::openingWaitsOnATrial (fil))
    {
        onskatEngelskt() = engelskt;
        // A save already queued takes the latest choice; it asks for a worker again, as
        // none may have been made for it (a process out of threads).
        const bool paVag = sparasIBakgrunden().exchange (true)
                               ? slg4::startBackgroundWorker()
                               : slg4::inTheBackground (
                                     [fil]
                                     {
                                         sparasIBakgrunden() = false;
                                         vantarPaSparning() = ! sparaSprak (fil, onskatEngelskt());
                                     });
        // Nothing runs to save it: the choice waits, and the saver and the quit ask again.
        if (! paVag)
            vantarPaSparning() = true;
        return false;
    }
    const bool sparat = sparaSprak (fil, engelskt);
    vantarPaSparning() = ! sparat;
    return sparat;
}

bool sprakVantarPaSparning() { return vantarPaSparning(); }

bool sparaSprak (const juce::File& fil, bool engelskt)
{
    if (fil == juce::File())
        return false;

    // JUCE's properties file keeps every other key and writes only on a change.
    slg4::SettingsFileState tillstand;
    const auto pf = slg4::openSettingsFile (fil, installningar(), slg4::SettingsKind::language, &tillstand);
    if (slg4::leavesTheFileAlone (tillstand))
        return false;
    pf->setValue ("sprak", engelskt ? "en" : "sv");
    if (! slg4::writeSettingsFileIfNeeded (*pf))
        return false;
    // Written by JUCE from values it had read: the next editor reads it without a trial.
    slg4::rememberAsTaken (fil);
    return true;
}

void laddaSprak()
{
    // A later editor (the language is loaded already) never waits on a trial: it keeps
    // the language in use while a file that another program changed is tried in the
    // background, for the editor after it.
    const auto fil = installningsFil();
    if (laddat() && (slg4::backgroundWorkPending() || slg4::openingWaitsOnATrial (fil)))
    {
        if (! slg4::backgroundWorkPending())
            slg4::inTheBackground ([fil] { slg4::trySettingsFile (fil, slg4::SettingsKind::language); });
        return;
    }
    laddaSprak (lasSprak (fil), processMiljo());
}

void laddaSprak (const juce::String& lagrat, const Miljo& miljo)
{
    lage() = lagrat.isNotEmpty() ? (lagrat == "en") : ! svenskDator (miljo);
    laddat() = true;
}

void oversattAllt (juce::Component& root)
{
    if (! engelska())
        return;

    if (auto* b = dynamic_cast<juce::Button*> (&root))
    {
        const auto t = tr (b->getButtonText());
        if (t != b->getButtonText())
            b->setButtonText (t);
    }

    if (auto* l = dynamic_cast<juce::Label*> (&root))
        l->setText (tr (l->getText()), juce::dontSendNotification);

    if (auto* c = dynamic_cast<juce::ComboBox*> (&root))
    {
        for (int i = 0; i < c->getNumItems(); ++i)
            c->changeItemText (c->getItemId (i), tr (c->getItemText (i)));
        c->setTextWhenNothingSelected (tr (c->getTextWhenNothingSelected()));
        c->setTextWhenNoChoicesAvailable (tr (c->getTextWhenNoChoicesAvailable()));
        // Finds the selected item again by its translated text; no notification.
        c->setText (tr (c->getText()), juce::dontSendNotification);
    }

    if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (&root))
        t->setTooltip (tr (t->getTooltip()));

    // The children present now, back-most first; each subtree before the next child.
    const auto barn = root.getChildren();
    for (auto* c : barn)
        if (c != nullptr)
            oversattAllt (*c);
}

} // namespace sprak
