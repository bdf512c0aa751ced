// What JUCE's standalone window decodes from its settings file is judged before JUCE sees
// it; and what the real writers put in a settings file (JUCE's PropertiesFile for the
// window, the language file's writer, another program sharing that file) the real
// readers take back at the next start, every key with it, through any number of saves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Language.h"
#include "SettingsFile.h"
#include "SettingsTestSupport.h"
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

// "{sound}" in a row stands for a real stored sound, made when the test runs.
struct Stored
{
    const char* what;
    std::string values;

    std::string withSound() const
    {
        const auto at = values.find ("{sound}");
        return at == std::string::npos ? values : values.substr (0, at) + realSound() + values.substr (at + 7);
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
        // Lengths that the characters do not encode.
        { "SoundShorterThanItsLength", value ("filterState", "12.AAA") },
        { "SoundLongerThanItsLength", value ("filterState", "{sound}A") },
        { "SoundOutsideTheAlphabet", value ("filterState", "3.AA*A") },
        { "SoundWithoutALength", value ("filterState", "AAAA") },
        { "SoundAsAnElement", "  <VALUE name=\"filterState\"><a/></VALUE>\n" },
        // A window place beyond an int, or no number.
        { "WindowXBeyondAnInt", value ("windowX", "99999999999") },
        { "WindowYBeyondAnInt", value ("windowY", "-2147483649") },
        { "WindowXNoNumber", value ("windowX", "12px") },
        // An audio setup whose numbers no device has.
        { "RateNotANumber", deviceSetup ("audioDeviceRate=\"nan\"") },
        { "RateBeyondAnyDevice", deviceSetup ("audioDeviceRate=\"1e308\"") },
        { "NegativeRate", deviceSetup ("audioDeviceRate=\"-48000\"") },
        { "BufferBeyondAnInt", deviceSetup ("audioDeviceBufferSize=\"99999999999\"") },
        { "NegativeBuffer", deviceSetup ("audioDeviceBufferSize=\"-1\"") },
        { "ChannelMaskOfAMillionBits", deviceSetup ("audioDeviceOutChans=\"" + std::string (1000000, '1') + "\"") },
        { "ChannelMaskNotBinary", deviceSetup ("audioDeviceInChans=\"12\"") },
    };
}

class UnsafeStoredValue
    : public TemporaryFolder
    , public ::testing::WithParamInterface<size_t>
{
};

TEST_P (UnsafeStoredValue, SetsTheWindowsFileAsideBeforeJuceDecodesIt)
{
    const auto bytes = propertiesWith (value ("windowY", "40") + unsafeValues()[GetParam()].withSound());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    auto state = SettingsFileState::valid;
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

TEST_F (TemporaryFolder, ValuesThatJuceDecodesSafelyAreKept)
{
    const auto bytes = propertiesWith (
        value ("filterState", realSound()) + value ("windowX", "-2147483648") + value ("windowY", "2147483647")
        + deviceSetup ("audioDeviceRate=\"1536000.0\" audioDeviceBufferSize=\"65536\" audioDeviceInChans=\"\" "
                       "audioDeviceOutChans=\"0110\"")
        + value ("shouldMuteInput", "maybe") + value ("other", "-1.A"));
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    auto state = SettingsFileState::missing;
    const auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
    EXPECT_EQ (state, SettingsFileState::valid);
    EXPECT_EQ (settings->getAllProperties().size(), 6);
    juce::MemoryBlock sound;
    EXPECT_TRUE (sound.fromBase64Encoding (settings->getValue ("filterState")));
    EXPECT_EQ (sound.toBase64Encoding().toStdString(), realSound());

    for (const char* empty : { "", "0." })
    {
        const auto plain = propertiesWith (value ("filterState", empty));
        ASSERT_TRUE (file.replaceWithData (plain.data(), plain.size()));
        EXPECT_EQ (slg4::checkSettingsFile (file, SettingsKind::window), SettingsFileState::valid) << empty;
    }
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
        ASSERT_EQ (state, SettingsFileState::valid);
        EXPECT_EQ (settings->getAllProperties(), expected);
        settings->setValue ("windowX", 100 + save);
        ASSERT_TRUE (settings->saveIfNeeded());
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

// Files at the limits: a file that is read is still read after a save, the language
// click or the window's keys added.
std::string manyKeys (int count, const std::string& val = "v")
{
    std::string values;
    for (int i = 0; i < count; ++i)
        values += value ("k" + std::to_string (i), val);
    return propertiesWith (values);
}

TEST_F (TemporaryFolder, KeysAtTheLimitTakeTheLanguageClick)
{
    const auto bytes = manyKeys ((int) slg4::kMaxSettingsElements - 1);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    ASSERT_TRUE (sprak::sparaSprak (file, true));
    EXPECT_EQ (sprak::lasSprak (file), "en");
    EXPECT_EQ (juce::PropertiesFile (file, sprak::installningar()).getAllProperties().size(),
               (int) slg4::kMaxSettingsElements);
    EXPECT_FALSE (damagedBytes().has_value());
}

TEST_F (TemporaryFolder, KeysAtTheLimitTakeTheWindowsKeys)
{
    const auto bytes = manyKeys ((int) slg4::kMaxSettingsElements - 2);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    {
        auto state = SettingsFileState::missing;
        auto settings = slg4::openSettingsFile (file, slg4::windowSettingsOptions(), SettingsKind::window, &state);
        ASSERT_EQ (state, SettingsFileState::valid);
        settings->setValue ("filterState", juce::String (realSound()));
        const auto setup = audioSetupWithControlCharacter();
        settings->setValue ("audioSetup", &setup);
        settings->setValue ("shouldMuteInput", true);
        settings->setValue ("windowX", -50000);
        settings->setValue ("windowY", 99999);
        settings->setValue ("lastStateFile", "/home/ljud/a.slingrev");
        ASSERT_TRUE (settings->saveIfNeeded());
    }
    expectWindowFileReadsBackThroughSaves (file);
    EXPECT_FALSE (damagedBytes().has_value());
}

// Files whose keys grow through a save (JUCE escapes '>' as "&gt;" and writes an XML value
// as elements) are measured as JUCE writes them: refused at once past the limits, never
// only after a save.
TEST_F (TemporaryFolder, FilesThatASaveGrowsAreMeasuredAsWritten)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool withinTheLimits;
    };
    const std::string xmlValue = "&lt;a&gt;" +
                                 []
    {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "&lt;b/&gt;";
        return s;
    }() + "&lt;/a&gt;";
    const Case cases[] {
        { "GreaterThanSignsWithin", manyKeys (200, std::string (1000, '>')), true },
        { "GreaterThanSignsBeyond", manyKeys (300, std::string (1000, '>')), false },
        { "XmlValuesWithin", manyKeys (60, xmlValue), true },
        { "XmlValuesBeyond", manyKeys (70, xmlValue), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case is small on disk: only a save makes it large.
        ASSERT_LT (c.bytes.size(), slg4::kMaxSettingsBytes / 2);
        file.deleteFile();
        slg4::damagedFileFor (file).deleteFile();
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (slg4::checkSettingsFile (file, SettingsKind::window) == SettingsFileState::valid, c.withinTheLimits);
        if (c.withinTheLimits)
            expectWindowFileReadsBackThroughSaves (file);
    }
}
} // namespace
