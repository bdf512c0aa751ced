// The translation function, its table and the desktop language lookup.
#include "LanguageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

using namespace sprak::test;

namespace
{
struct TrFall
{
    const char* in;
    // Equal to in for texts the table does not cover, so the same rows double as the
    // not-translated cases.
    const char* ut; // expected while English is active
};

// Pairs typed from the design's table, with every Swedish letter and the spacing rules.
const TrFall kEngelska[] = {
    { "På", "On" },
    { "  På ", "  On " },
    { "\tNivå\n", "\tLevel\n" },
    { "LJUD  ·  ", "SOUND  ·  " },
    { "Makro 1", "Macro 1" },
    { "Makro ", "Macro " },
    { "Cutoff", "Cutoff" },
    { " Cutoff", " Cutoff" },
    { "Ångra", "Undo" },
    { "Kör", "Choir" },
    { "Kör den interna klockan, så att LFO och rytm rör sig utan värdprogram",
      "Run the internal clock, so LFO and rhythm move without a host" },
    { "Böj", "Bend" },
    { "Såg", "Saw" },
    { "Key-följ", "Key track" },
    { "Värme", "Warmth" },
    { "Återkoppl.", "Feedback" },
    { "MOD-MATRIS", "MOD MATRIX" },
    { "slag i mönstret", "hits in the pattern" },
    { "Wavetable-synt · 1000 ljud", "Wavetable synth · 1000 sounds" },
    { "Fönstrets storlek. Du kan också dra i hörnet nere till höger",
      "Window size. You can also drag the bottom right corner" },
    { "SPARKA: ny rörelse (LFO, rytm, modulation) men samma grundljud",
      "KICK IT: new movement (LFO, rhythm, modulation) but the same base sound" },
    { "16 takter", "16 bars" },
    { "Volym-env", "Amp env" },
    { "A tonhöjd", "A pitch" },
    { "Panorering", "Pan" },
    { "Fin", "Fine" },
    { "KLONK", "CLONK" },
    { "Slump", "Random" },
    { "Modhjul", "Mod wheel" },
    { "Klicka för att stänga", "Click to close" },
    // Texts without a pair stay as they are.
    { "Sync", "Sync" },
    { "LEAD", "LEAD" },
    { "S&H", "S&H" },
    { "1/16", "1/16" },
    { "<", "<" },
    { "Tempo", "Tempo" },
    { "   ", "   " },
    // A pair only for the exact text: a different core spacing is no hit.
    { "Makro  1", "Makro  1" },
    { "på", "på" },
};

// The lookup trims surrounding whitespace, translates the core and puts the same whitespace back:
// "  På " gives "  On ". The core must match a key exactly, case and inner spacing included, so
// "på" and "Makro  1" stay as they are.
TEST (LanguageTr, EnglishTranslatesPairsAndKeepsSurroundingSpace)
{
    LanguageScope vakt;
    vakt.engelska();
    for (const auto& f : kEngelska)
        EXPECT_EQ (sprak::tr (u8 (f.in)), u8 (f.ut)) << f.in;
}

TEST (LanguageTr, SwedishOrNotLoadedReturnsEveryTextUnchanged)
{
    LanguageScope vakt;
    for (const auto laddat : { false, true })
    {
        // Not loaded: English chosen but not yet active. Loaded: Swedish chosen.
        sprak::laddat() = laddat;
        sprak::lage() = ! laddat;
        for (const auto& f : kEngelska)
            EXPECT_EQ (sprak::tr (u8 (f.in)), u8 (f.in)) << f.in;
    }
}

TEST (LanguageTr, EmptyTextStaysEmpty)
{
    LanguageScope vakt;
    vakt.engelska();
    // A default juce::String goes in; the result must be empty, not a table hit.
    EXPECT_TRUE (sprak::tr ({}).isEmpty());
}

TEST (LanguageTr, TranslatingTwiceGivesTheSameText)
{
    LanguageScope vakt;
    vakt.engelska();
    // Every English text fed back in is returned unchanged, so no translation is itself a key that
    // maps to something else, and translating already translated text does nothing.
    for (std::size_t i = 0; i < sprak::kOrdlistaAntal; ++i)
    {
        const auto en = sprak::tr (u8 (sprak::kOrdlista[i].sv));
        EXPECT_EQ (sprak::tr (en), en) << sprak::kOrdlista[i].sv;
    }
}

TEST (LanguageTable, HoldsTheDesignRowsAndTheStoryOnceEach)
{
    // 110 rows of the vocabulary, five of the About card's story and seven of the window's
    // state file messages.
    EXPECT_EQ (sprak::kOrdlistaAntal, 122u);

    // A second insert of the same key returns false in .second, which is how duplicates are
    // caught; each text must also be valid UTF-8 within 100000 bytes, and no English text may be
    // empty.
    std::set<std::string> nycklar;
    for (std::size_t i = 0; i < sprak::kOrdlistaAntal; ++i)
    {
        const auto& par = sprak::kOrdlista[i];
        EXPECT_TRUE (nycklar.insert (par.sv).second) << "key twice: " << par.sv;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (par.sv, 100000)) << par.sv;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (par.en, 100000)) << par.en;
        EXPECT_GT (std::strlen (par.en), 0u) << par.sv;
    }
    // With the keys already unique, a map the size of the table means every row went into it; a
    // load factor of at most 1 bounds the average entries per hash bucket.
    EXPECT_EQ (sprak::karta().size(), sprak::kOrdlistaAntal);
    EXPECT_LE (sprak::karta().load_factor(), 1.0f);
}

TEST (LanguageTable, FirstAndLastRowsAndTheStorysPlace)
{
    ASSERT_GE (sprak::kOrdlistaAntal, 2u);
    EXPECT_STREQ (sprak::kOrdlista[0].sv, "Slumpa den här delen");
    EXPECT_STREQ (sprak::kOrdlista[0].en, "Randomize this section");
    EXPECT_STREQ (sprak::kOrdlista[sprak::kOrdlistaAntal - 1].sv, "Filen är inte ett SLINGREV-tillstånd.");
    EXPECT_STREQ (sprak::kOrdlista[sprak::kOrdlistaAntal - 1].en, "The file is not a SLINGREV state.");

    // The story lies between the subtitle and the close hint, in its own order.
    std::size_t undertitel = 0, stang = 0;
    for (std::size_t i = 0; i < sprak::kOrdlistaAntal; ++i)
    {
        if (std::string (sprak::kOrdlista[i].sv) == "Wavetable-synt · 1000 ljud")
            undertitel = i;
        if (std::string (sprak::kOrdlista[i].sv) == "Klicka för att stänga")
            stang = i;
    }
    // Both indices start at 0, so if either text is missing the check fails unless the other lands
    // exactly 6 rows later; with both found, the five story rows fill undertitel + 1 to undertitel
    // + 5.
    ASSERT_EQ (stang, undertitel + 6);
    const char* const berattelse[] = { sprak::kOmRubrik, sprak::kOmForst, sprak::kOmSedan, sprak::kOmNamn,
                                       sprak::kOmSlut };
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_STREQ (sprak::kOrdlista[undertitel + 1 + k].sv, berattelse[k]);
}

TEST (LanguageTable, StoryHasEnglishLinesAndTheClubNameStaysAlike)
{
    LanguageScope vakt;
    vakt.engelska();
    // Each story line must have an English row, and its translation may use only ASCII letters,
    // digits, space, the listed punctuation and the middle dot.
    for (const char* rad : { sprak::kOmRubrik, sprak::kOmForst, sprak::kOmSedan, sprak::kOmNamn, sprak::kOmSlut })
    {
        const auto en = sprak::tr (u8 (rad));
        EXPECT_NE (en, u8 (rad)) << rad;
        EXPECT_TRUE (en.containsOnly (" !\"'(),-.:;?·abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
            << en;
    }
    EXPECT_EQ (sprak::tr (u8 (sprak::kOmKlubb)), u8 (sprak::kOmKlubb));
    // kOmKlubb has no row at all, so tr returns it unchanged rather than mapping it to itself.
    EXPECT_EQ (sprak::karta().count (sprak::kOmKlubb), 0u);
}

struct MiljoFall
{
    std::map<std::string, std::string> miljo;
    bool svensk;
};

TEST (LanguageSystem, DesktopLanguageFromTheEnvironment)
{
    // The first set, non-empty value wins in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG; C and
    // POSIX are passed over like empty values, the earlier entry of a colon list in LANGUAGE wins,
    // and the sv prefix matches in any case, as in SV_FI.
    const MiljoFall fall[] = {
        { { { "LANG", "sv_SE.UTF-8" } }, true },
        { { { "LANG", "sv" } }, true },
        { { { "LANG", "SV_FI" } }, true },
        { { { "LANG", "en_US.UTF-8" } }, false },
        { { { "LANG", "de_DE" } }, false },
        { { { "LANG", "C.UTF-8" } }, false },
        { {}, false },
        { { { "LANGUAGE", "sv_SE:en_US" }, { "LANG", "en_US.UTF-8" } }, true },
        { { { "LANGUAGE", "en_US:sv_SE" }, { "LANG", "sv_SE.UTF-8" } }, false },
        { { { "LC_ALL", "en_GB.UTF-8" }, { "LANG", "sv_SE.UTF-8" } }, false },
        { { { "LC_ALL", "sv_SE.UTF-8" }, { "LC_MESSAGES", "en_GB" } }, true },
        { { { "LC_MESSAGES", "sv_FI.UTF-8" }, { "LANG", "en_US" } }, true },
        { { { "LC_ALL", "C" }, { "LANG", "sv_SE.UTF-8" } }, true },
        { { { "LC_ALL", "POSIX" }, { "LC_MESSAGES", "C" }, { "LANG", "sv_SE" } }, true },
        { { { "LANGUAGE", "" }, { "LC_ALL", "" }, { "LANG", "sv_SE" } }, true },
        { { { "LC_ALL", "C" }, { "LANG", "POSIX" } }, false },
    };
    for (const auto& f : fall)
    {
        std::string beskrivning;
        for (const auto& [k, v] : f.miljo)
            beskrivning += k + "=" + v + " ";
        EXPECT_EQ (sprak::svenskDator (miljoAv (f.miljo)), f.svensk) << beskrivning;
    }
    // A default-constructed Miljo must also give false.
    EXPECT_FALSE (sprak::svenskDator (sprak::Miljo {}));
}

struct LaddFall
{
    const char* lagrat;
    bool svenskDesktop;
    bool engelskt;
};

TEST (LanguageSystem, StoredChoiceDecidesThenTheDesktop)
{
    // Only the exact string "en" chooses English; "sv" and every other non-empty value choose
    // Swedish whatever the desktop is, and only an empty value lets the desktop decide: a Swedish
    // desktop gives Swedish, any other gives English.
    const LaddFall fall[] = {
        { "en", true, true },   { "en", false, true },  { "sv", false, false },      { "sv", true, false },
        { "EN", false, false }, { "En", false, false }, { "english", false, false }, { " en", false, false },
        { "", true, false },    { "", false, true },
    };
    LanguageScope vakt;
    for (const auto& f : fall)
    {
        sprak::laddat() = false;
        // Preset to the opposite of the expected answer, so a load that leaves lage untouched
        // fails the check.
        sprak::lage() = ! f.engelskt;
        const auto miljo = miljoAv ({ { "LANG", f.svenskDesktop ? "sv_SE.UTF-8" : "en_US.UTF-8" } });
        sprak::laddaSprak (f.lagrat, miljo);
        EXPECT_TRUE (sprak::laddat()) << f.lagrat;
        EXPECT_EQ (sprak::lage(), f.engelskt) << "stored '" << f.lagrat << "' sv desktop " << f.svenskDesktop;
        EXPECT_EQ (sprak::engelska(), f.engelskt);
    }
}
} // namespace

namespace
{
// In a fresh process: nothing loaded yet, and the English flag taken from the desktop.
int ersteBruk (const char* lang)
{
    // The locale variables are cleared and LANG set before either flag is read in this process, so
    // the desktop lookup sees only LANG.
    for (const char* namn : { "LANGUAGE", "LC_ALL", "LC_MESSAGES" })
        ::unsetenv (namn);
    ::setenv ("LANG", lang, 1);
    // The exit code packs both flags: 20, plus 10 when loaded, plus 1 when English, e.g. 21 means
    // not loaded with English chosen.
    return (sprak::laddat() ? 10 : 0) + (sprak::lage() ? 1 : 0) + 20;
}

TEST (LanguageFirstUse, NotLoadedAndEnglishUnlessTheDesktopIsSwedish)
{
    // Threadsafe death tests re-execute the test binary for each EXPECT_EXIT, so every child
    // starts with the language flags in their initial state.
    GTEST_FLAG_SET (death_test_style, "threadsafe"); // re-runs the test in a new process
    // std::_Exit ends the child without running static destructors or atexit handlers, so the code
    // is exactly the packed value; a Swedish LANG gives 20.
    EXPECT_EXIT (std::_Exit (ersteBruk ("sv_SE.UTF-8")), ::testing::ExitedWithCode (20), "");
    EXPECT_EXIT (std::_Exit (ersteBruk ("en_GB.UTF-8")), ::testing::ExitedWithCode (21), "");
    EXPECT_EXIT (std::_Exit (ersteBruk ("C")), ::testing::ExitedWithCode (21), "");
}
} // namespace
