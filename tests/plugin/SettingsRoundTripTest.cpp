// What the application relies on in the values JUCE decodes from the window's settings
// file (a stored sound within the state block's length, an audio setup a device can have)
// sets the file aside when it fails; any other value JUCE reads safely is kept. And what
// the real writers put in a settings file (JUCE's PropertiesFile for the window, the
// language file's writer, another program sharing that file) the real readers take back
// at the next start, every key with it, through any number of saves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Language.h"
#include "SettingsFile.h"
#include "SettingsOpening.h"
#include "SettingsRules.h"
#include "SettingsWriting.h"
#include "SettingsTestSupport.h"
#include "StateBlockReader.h"
#include "StateBlockSupport.h"

namespace
{
using slg4::SettingsFileState;
using slg4::SettingsKind;

std::string realSound() { return slg4test::blockOf (slg4test::sharedProcessor()).toBase64Encoding().toStdString(); }

std::string propertiesWith (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

std::string value (const std::string& name, const std::string& val)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + val + "\"/>\n";
}

std::string deviceSetup (const std::string& attributes)
{
    return "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" " + attributes + "/>\n  </VALUE>\n";
}

// "{sound}" in a row stands for a real stored sound, made when the test runs (a processor
// made while the test parameters are listed would be made before the message manager);
// "{wrapped}" for the same wrapped at 76 characters a line, as a base64 tool writes it.
struct Stored
{
    const char* what;
    std::string values;

    std::string withSound() const
    {
        auto text = values;
        for (const std::string marker : { "{sound}", "{wrapped}" })
            if (const auto at = text.find (marker); at != std::string::npos)
                text = text.substr (0, at) + (marker == "{sound}" ? realSound() : wrappedSound())
                       + text.substr (at + marker.size());
        return text;
    }

    static std::string wrappedSound()
    {
        const auto sound = realSound();
        std::string wrapped;
        for (size_t at = 0; at < sound.size(); at += 76)
            wrapped += sound.substr (at, 76) + "&#10;";
        return wrapped;
    }
};

std::vector<Stored> unsafeValues()
{
    return {
        // JUCE trusts the length before the dot: it aborts on these or asks for gigabytes.
        { "NegativeSoundLength", value ("filterState", "-1.A") },
        { "SoundLengthBeyondAnInt", value ("filterState", "3000000000.AAAA") },
        { "SoundOfTwoGigabytes", value ("filterState", "2000000000.AAAA") },
        { "RealSoundWithAMinus", value ("filterState", "-{sound}") },
        // Decoded in a moment, but longer than any state block.
        { "SoundLongerThanAStateBlock", value ("filterState", "4194314.AAAA") },
        // An audio setup whose numbers no device has.
        { "RateNotANumber", deviceSetup ("audioDeviceRate=\"nan\"") },
        { "RateBeyondAnyDevice", deviceSetup ("audioDeviceRate=\"1e308\"") },
        { "RateAboveTheHighest", deviceSetup ("audioDeviceRate=\"1536000.5\"") },
        { "NegativeRate", deviceSetup ("audioDeviceRate=\"-48000\"") },
        { "BufferBeyondAnInt", deviceSetup ("audioDeviceBufferSize=\"99999999999\"") },
        { "BufferAbove65536", deviceSetup ("audioDeviceBufferSize=\"65537\"") },
        { "NegativeBuffer", deviceSetup ("audioDeviceBufferSize=\"-1\"") },
        { "ChannelMaskOfAMillionBits", deviceSetup ("audioDeviceOutChans=\"" + std::string (1000000, '1') + "\"") },
        { "ChannelMaskOf1025Channels", deviceSetup ("audioDeviceInChans=\"1" + std::string (1024, '0') + "\"") },
    };
}

using UnsafeStoredValue = ParameterisedFolder;

TEST_P (UnsafeStoredValue, SetsTheWindowsFileAsideBeforeJuceDecodesIt)
{
    const auto bytes = propertiesWith (value ("windowY", "40") + unsafeValues()[GetParam()].withSound());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    auto state = SettingsFileState::read;
    const auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
    EXPECT_EQ (state, SettingsFileState::setAside);
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    EXPECT_TRUE (damagedBytes() == bytes);
}

// The same keys mean nothing to the language file: another program's values, kept.
TEST_P (UnsafeStoredValue, IsAnotherProgramsValueInTheLanguageFile)
{
    const auto bytes = propertiesWith (value ("sprak", "en") + unsafeValues()[GetParam()].withSound());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    EXPECT_EQ (sprak::lasSprak (file), "en");
    EXPECT_FALSE (damagedBytes().has_value());
}

INSTANTIATE_TEST_SUITE_P (Decoded, UnsafeStoredValue, ::testing::Range<size_t> (0, unsafeValues().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info)
                          { return unsafeValues()[info.param].what; });

// Values that JUCE reads and decodes safely, however odd, keep the whole file.
std::vector<Stored> safeValues()
{
    return {
        { "RealSound", value ("filterState", "{sound}") },
        { "SoundWrappedAt76Columns", value ("filterState", "{wrapped}") },
        { "NoSound", value ("filterState", "") },
        { "SoundOfNothing", value ("filterState", "0.") },
        { "SoundShorterThanItsLength", value ("filterState", "12.AAA") },
        { "SoundLongerThanItsLength", value ("filterState", "{sound}A") },
        { "SoundOutsideTheAlphabet", value ("filterState", "3.AA*A") },
        { "SoundWithoutALength", value ("filterState", "AAAA") },
        { "SoundAsAnElement", "  <VALUE name=\"filterState\"><a/></VALUE>\n" },
        { "SoundAsLongAsAStateBlock", value ("filterState", "4194313.AAAA") },
        { "WindowXWithASpaceBefore", value ("windowX", " -50000") },
        { "WindowXWithAPlus", value ("windowX", "+100") },
        { "WindowXEmpty", value ("windowX", "") },
        { "WindowXBeyondAnInt", value ("windowX", "99999999999") },
        { "WindowXBelowAnInt", value ("windowX", "-2147483649") },
        { "WindowXNoNumber", value ("windowX", "12px") },
        { "SetupAtItsEdges", deviceSetup ("audioDeviceRate=\"1536000.0\" audioDeviceBufferSize=\"65536\" "
                                          "audioDeviceInChans=\"\" audioDeviceOutChans=\"1"
                                          + std::string (1023, '0') + "\"") },
        { "ChannelMaskNotBinary", deviceSetup ("audioDeviceInChans=\"12\"") },
        { "SetupOfAnotherName", "  <VALUE name=\"audioSetup\"><OTHER audioDeviceRate=\"-1\"/></VALUE>\n" },
        { "MuteNoBoolean", value ("shouldMuteInput", "maybe") },
        { "AnotherKeysUnsafeSound", value ("other", "-1.A") },
    };
}

using SafeStoredValue = ParameterisedFolder;

TEST_P (SafeStoredValue, KeepsTheWindowsFileAndEveryKey)
{
    const auto bytes = propertiesWith (value ("windowY", "40") + safeValues()[GetParam()].withSound());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    const auto expected = juce::PropertiesFile (file, slg4::windowSettingsOptions()).getAllProperties();
    ASSERT_EQ (expected.size(), 2);

    auto state = SettingsFileState::missing;
    const auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
    EXPECT_EQ (state, SettingsFileState::read);
    EXPECT_EQ (settings->getAllProperties(), expected);
    EXPECT_FALSE (damagedBytes().has_value());
}

INSTANTIATE_TEST_SUITE_P (Decoded, SafeStoredValue, ::testing::Range<size_t> (0, safeValues().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info) { return safeValues()[info.param].what; });

// The stored sound's rule on its own, on values that reach it as JUCE reads a file's text
// (String::createStringFromData) though its XML reader hands none of them over: the rule
// reads the length where JUCE's decoder reads it, also past an overlong character 0, at
// which JUCE's search for the dot stops with a length before it.
TEST (StoredSoundRule, ReadsTheLengthWhereJucesDecoderReadsIt)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool taken;
    };
    const Case cases[] = {
        // Found by the settings rules fuzzer, base64 "LTFbwIAABA==": JUCE reads the
        // length -1 and asks for 2^64 - 1 bytes.
        { "overlong zero before any dot", std::string ("-1[\xC0\x80\x00\x04", 7), false },
        { "overlong zero before the dot", "-1[\xC0\x80.AAAA", false },
        { "length beyond an int before an overlong zero", "3000000000\xC0\x80.AAAA", false },
        { "length beyond a state block before an overlong zero", "4194314\xC0\x80", false },
        { "overlong dot",
          "-1\xC0\xAE"
          "AAAA",
          false },
        { "small length before an overlong zero", "8\xC0\x80.AAAA", true },
        { "no length before an overlong zero", "\xC0\x80-1.AAAA", true },
        { "no dot", "-1AAAA", true },
    };
    for (const auto& c : cases)
    {
        const auto value = juce::String::createStringFromData (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (slg4::isStoredSound (value), c.taken) << c.what;
        // What the rule takes JUCE decodes within a state block's length (what it refuses
        // JUCE is never given: it would ask for gigabytes).
        if (slg4::isStoredSound (value))
        {
            juce::MemoryBlock decoded;
            decoded.fromBase64Encoding (value);
            EXPECT_LE (decoded.getSize(), slg4::kMaxStateBlockBytes) << c.what;
        }
    }
}

// Whole files that JUCE reads although a strict XML reader would not, or that are large:
// each is kept with every key as JUCE reads it, in both files.
struct WholeFile
{
    const char* what;
    std::string bytes;
};

std::vector<WholeFile> oddButReadableFiles()
{
    std::string many = "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/>";
    for (int i = 0; i < 5000; ++i)
        many += "<VALUE name=\"k\" val=\"\"/>";
    std::string huge = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n<VALUE name=\"sprak\" val=\"en\"/>\n";
    for (int i = 0; i < 300; ++i)
        huge += "<VALUE name=\"fill" + std::to_string (i) + "\" val=\"" + std::string (4000, 'x') + "\"/>\n";
    const std::string plain = "<PROPERTIES>\n  <VALUE name=\"sprak\" val=\"en\"/>\n</PROPERTIES>\n";
    return {
        { "DocumentTypeLine", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES>\n" + plain },
        { "TrailingZeroBytes", plain + std::string (4, '\0') },
        { "ByteOrderMark", "\xEF\xBB\xBF" + plain },
        { "InvalidUtf8",
          "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/><VALUE name=\"x\" val=\"\xc0\xae\"/></PROPERTIES>" },
        { "FiveThousandElements", many + "</PROPERTIES>" },
        { "OneAndAHalfMegabytes", huge + "</PROPERTIES>\n" },
    };
}

using OddButReadableFile = ParameterisedFolder;

TEST_P (OddButReadableFile, IsKeptAndItsLanguageRead)
{
    const auto bytes = oddButReadableFiles()[GetParam()].bytes;
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    const auto expected = juce::PropertiesFile (file, slg4::windowSettingsOptions()).getAllProperties();
    ASSERT_EQ (expected["sprak"], "en");

    EXPECT_EQ (sprak::lasSprak (file), "en");
    auto state = SettingsFileState::missing;
    const auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
    EXPECT_EQ (state, SettingsFileState::read);
    EXPECT_EQ (settings->getAllProperties(), expected);
    EXPECT_FALSE (damagedBytes().has_value());
}

INSTANTIATE_TEST_SUITE_P (Whole, OddButReadableFile, ::testing::Range<size_t> (0, oddButReadableFiles().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info)
                          { return oddButReadableFiles()[info.param].what; });

// The largest files the writers make: the window's with a stored sound at the state
// block's own limit, and a language file holding another program's megabyte value.
TEST_F (TemporaryFolder, TheLargestFilesTheWritersMakeAreKept)
{
    {
        juce::MemoryBlock largest (slg4::kMaxStateBlockBytes, true);
        juce::PropertiesFile writer (file, slg4::windowSettingsOptions());
        writer.setValue ("filterState", largest.toBase64Encoding());
        writer.setValue ("windowX", 12);
        ASSERT_TRUE (writer.saveIfNeeded());
    }
    auto state = SettingsFileState::missing;
    auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
    EXPECT_EQ (state, SettingsFileState::read);
    EXPECT_EQ (settings->getIntValue ("windowX"), 12);
    settings.reset();

    const auto language = folder.getChildFile ("GJUTERIBODEN.settings");
    const auto megabyte = juce::String::repeatedString ("Ab0+/", 1 << 18);
    {
        juce::PropertiesFile other (language, sprak::installningar());
        other.setValue ("anotherProgramsState", megabyte);
        ASSERT_TRUE (other.saveIfNeeded());
    }
    ASSERT_TRUE (sprak::sparaSprak (language, true));
    EXPECT_EQ (sprak::lasSprak (language), "en");
    EXPECT_EQ (juce::PropertiesFile (language, sprak::installningar()).getValue ("anotherProgramsState"), megabyte);
    EXPECT_FALSE (slg4::damagedFileFor (language).exists());
    EXPECT_FALSE (damagedBytes().has_value());
}

// Values as programs store them: texts that begin like XML and are none, texts that JUCE's
// save turns into elements (an unclosed tag, a tag of digits, text beside elements),
// control characters (which JUCE writes as references XML 1.0 does not allow), and
// characters JUCE escapes.
struct Written
{
    const char* what;
    juce::String text;
};

std::vector<Written> writtenValues()
{
    return {
        { "LessThanThree", "<3" },
        { "LessThanFiveMs", "< 5 ms" },
        { "UnclosedTag", "<a" },
        { "ControlCharacter", juce::String::fromUTF8 ("Kort\x01 \x1f") },
        { "BreaksAndTabs", "line\r\nbreak\ttab" },
        { "Escaped", "x > y & \"z\" 'w'" },
        { "TextBesideElements", "<a>t<b/></a>" },
        { "TwiceTheSameAttribute", "<a b=\"1\" b=\"2\"/>" },
        { "OnlyAComment", "  <!-- c -->" },
        { "Reference", "&#1;&lt;" },
        { "NonAscii", juce::String::fromUTF8 ("Klaviatur \xc3\x85 \xf0\x9f\x8e\xb9") },
        { "LongAttributes", "<a x=\"" + juce::String::repeatedString ("y", 80) + "\" z=\"1\" w=\"2\"><b/></a>" },
    };
}

// An audio setup as JUCE's device manager stores it, with a control character in a
// device's name, as ALSA may report one.
juce::XmlElement audioSetupWithControlCharacter()
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.setAttribute ("audioOutputDeviceName", juce::String::fromUTF8 ("USB\x01"
                                                                         "Audio \xc3\xa5"));
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 512);
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", juce::String::fromUTF8 ("Port\x02"));
    return setup;
}

// Reads the file as JUCE's standalone window does, then saves a change: every key is
// there each time, as JUCE's own reader finds it.
void expectWindowFileReadsBackThroughSaves (const juce::File& file)
{
    for (int save = 0; save < 3; ++save)
    {
        SCOPED_TRACE (save);
        const auto expected = juce::PropertiesFile (file, slg4::windowSettingsOptions()).getAllProperties();
        auto state = SettingsFileState::missing;
        auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
        ASSERT_EQ (state, SettingsFileState::read);
        EXPECT_EQ (settings->getAllProperties(), expected);
        settings->setValue ("windowX", 100 + save);
        ASSERT_TRUE (slg4::writeSettingsFileIfNeeded (*settings));
    }
}

TEST_F (TemporaryFolder, WhatJuceWritesForTheWindowReadsBack)
{
    {
        juce::PropertiesFile writer (file, slg4::windowSettingsOptions());
        writer.setValue ("filterState", juce::String (realSound()));
        const auto setup = audioSetupWithControlCharacter();
        writer.setValue ("audioSetup", &setup);
        writer.setValue ("windowY", 8);
        for (const auto& w : writtenValues())
            writer.setValue (w.what, w.text);
        ASSERT_TRUE (writer.saveIfNeeded());
    }
    expectWindowFileReadsBackThroughSaves (file);

    const auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window);
    EXPECT_EQ (settings->getAllProperties().size(), (int) writtenValues().size() + 4);
    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"),
               audioSetupWithControlCharacter().getStringAttribute ("audioOutputDeviceName"));
    EXPECT_FALSE (damagedBytes().has_value());
}

TEST_F (TemporaryFolder, WhatAnotherProgramWritesInTheLanguageFileReadsBack)
{
    const auto options = sprak::installningar();
    juce::StringPairArray expected;
    {
        juce::PropertiesFile other (file, options);
        for (const auto& w : writtenValues())
            other.setValue (w.what, w.text);
        ASSERT_TRUE (other.saveIfNeeded());
        expected = juce::PropertiesFile (file, options).getAllProperties();
    }
    for (bool english : { true, false, true })
    {
        ASSERT_TRUE (sprak::sparaSprak (file, english));
        EXPECT_EQ (sprak::lasSprak (file), english ? "en" : "sv");
    }
    expected.set ("sprak", "en");
    EXPECT_EQ (juce::PropertiesFile (file, options).getAllProperties(), expected);
    EXPECT_FALSE (damagedBytes().has_value());
}

// Files of many keys: a file that is read is still read after a save, the language
// click or the window's keys added.
std::string manyKeys (int count, const std::string& val = "v")
{
    std::string values;
    for (int i = 0; i < count; ++i)
        values += value ("k" + std::to_string (i), val);
    return propertiesWith (values);
}

TEST_F (TemporaryFolder, ManyKeysTakeTheLanguageClick)
{
    const auto bytes = manyKeys (4095);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    ASSERT_TRUE (sprak::sparaSprak (file, true));
    EXPECT_EQ (sprak::lasSprak (file), "en");
    EXPECT_EQ (juce::PropertiesFile (file, sprak::installningar()).getAllProperties().size(), 4096);
    EXPECT_FALSE (damagedBytes().has_value());
}

TEST_F (TemporaryFolder, ManyKeysTakeTheWindowsKeys)
{
    const auto bytes = manyKeys (4094);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    {
        auto state = SettingsFileState::missing;
        auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
        ASSERT_EQ (state, SettingsFileState::read);
        settings->setValue ("filterState", juce::String (realSound()));
        const auto setup = audioSetupWithControlCharacter();
        settings->setValue ("audioSetup", &setup);
        settings->setValue ("shouldMuteInput", true);
        settings->setValue ("windowX", -50000);
        settings->setValue ("windowY", 99999);
        settings->setValue ("lastStateFile", "/home/ljud/a.slingrev");
        ASSERT_TRUE (slg4::writeSettingsFileIfNeeded (*settings));
    }
    expectWindowFileReadsBackThroughSaves (file);
    EXPECT_FALSE (damagedBytes().has_value());
}

// Files whose keys grow through a save (JUCE escapes '>' as "&gt;" and writes an XML value
// as elements) read back through saves.
TEST_F (TemporaryFolder, FilesThatASaveGrowsReadBack)
{
    std::string xmlValue = "&lt;a&gt;";
    for (int i = 0; i < 60; ++i)
        xmlValue += "&lt;b/&gt;";
    xmlValue += "&lt;/a&gt;";
    const std::pair<const char*, std::string> cases[] {
        { "GreaterThanSigns", manyKeys (300, std::string (1000, '>')) },
        { "XmlValues", manyKeys (70, xmlValue) },
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        file.deleteFile();
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        expectWindowFileReadsBackThroughSaves (file);
        EXPECT_FALSE (damagedBytes().has_value());
    }
}
} // namespace
