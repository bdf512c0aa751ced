// The state block: its exact bytes, and reading it back.
#include <cstring>
#include <functional>
#include <set>

#include "FactoryList.h"
#include "ProcessorFixture.h"
#include "StateBlockSupport.h"

using namespace slg4test;

// Checks the frame byte by byte: a four-byte tag, a 32-bit length in bytes 4..7, the XML text, and
// one closing zero byte.
TEST (StateBlock, ExactBytesAfterConstruction)
{
    auto p = freshProcessor();
    juce::MemoryBlock block;
    block.setSize (100000); // old content is replaced, not kept
    // A nonzero fill makes any leftover byte visible to the size, terminator and memchr checks,
    // which would fail if the call appended to the 100000 bytes or kept any of them.
    block.fillWith (0x55);
    p->getStateInformation (block);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length is read least significant byte first. For a 1000-byte text the block is 1009
    // bytes: 8 header bytes, the text, and the trailing zero, so the length field reads size - 9.
    const juce::uint32 length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8)
                                | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (bytes[size - 1], 0);
    // The counted text must hold no zero byte; the only zero is the terminator at size - 1.
    EXPECT_EQ (std::memchr (bytes + 8, 0, length), nullptr);

    const auto text = textOf (block);
    // The exact prefix fixes the attribute order (name, index, uiScale) and the single space after
    // the declaration. A fresh processor writes index 0 and scale 0.0.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                  "<SLINGREV name=\"Sotig Container\" index=\"0\" uiScale=\"0.0\"><PARAM id=\""))
        << text.substring (0, 160);
    EXPECT_TRUE (text.endsWith ("/></SLINGREV>"));
    // containsAnyOf treats its argument as a set of characters, so neither a carriage return nor a
    // line feed may appear anywhere in the text.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"bpm\" value=\"126.0\"/>"));

    // One PARAM per parameter, holding its current value.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        const auto id = child->getStringAttribute ("id");
        EXPECT_TRUE (ids.insert (id).second) << id;
        // The value goes through text and a double before the float comparison, so the writer must
        // print enough digits for the exact float to come back.
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), rawValue (*p, id)) << id;
    }
    // The id set catches duplicate ids, and its size must match this count of parameters.
    EXPECT_EQ (ids.size(), 162u);

    // Only the copy carries index and scale.
    EXPECT_FALSE (p->apvts.state.hasProperty ("index"));
    EXPECT_FALSE (p->apvts.state.hasProperty ("uiScale"));
}

TEST (StateBlock, CarriesScaleAndUtf8Name)
{
    // The shared processor is used by other tests, so its three fields are saved here and put back
    // right after the block is taken, before any assertion can leave early.
    auto& p = sharedProcessor();
    const auto saved = std::make_tuple (p.uiScale, p.presetIndex, p.presetName);
    p.uiScale = 0.75f;
    p.presetIndex = 128;
    p.presetName = juce::String::fromUTF8 ("Studsande \xc3\x85nga");
    const auto block = blockOf (p);
    std::tie (p.uiScale, p.presetIndex, p.presetName) = saved;

    // The framework's XML writer keeps the text ASCII: letters beyond it become character references.
    const std::string raw (static_cast<const char*> (block.getData()), block.getSize());
    // The raw bytes are searched rather than the parsed text, so the character reference itself is
    // checked. The scale 0.75 is written with no trailing zeros.
    EXPECT_NE (raw.find ("<SLINGREV name=\"Studsande &#197;nga\" index=\"128\" uiScale=\"0.75\">"), std::string::npos);
    const auto xml = juce::parseXML (textOf (block));
    ASSERT_NE (xml, nullptr);
    // Parsing turns the reference back into the same UTF-8 name that was set.
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String::fromUTF8 ("Studsande \xc3\x85nga"));
}

TEST (StateBlock, ReadingBackRestoresParametersSoundAndScale)
{
    auto source = freshProcessor();
    source->applyFactory (376);
    source->setParam (pid::cutoff, 1234.0f);
    source->setParam (pid::bpm, 99.9f);
    source->setParam (pid::mod (3).src, 4.0f);
    source->uiScale = 0.75f;
    const auto block = blockOf (*source);
    const auto wanted = snapshot (*source);

    auto p = freshProcessor();
    // The target is prepared and runs one block before the restore, so the state is read into a
    // processor that is already playing.
    p->prepareToPlay (48000.0, 64);
    processOne (*p, 64);
    const int counter = p->presetCounter.load();
    p->setStateInformation (block.getData(), (int) block.getSize());

    const auto got = snapshot (*p);
    EXPECT_EQ (got.values, wanted.values);
    EXPECT_EQ (p->presetIndex, 376);
    EXPECT_EQ (p->presetName, "Brusande Hamn");
    EXPECT_EQ (p->apvts.state["name"].toString(), "Brusande Hamn");
    EXPECT_EQ (p->uiScale, 0.75f);
    // The counter was read just before the restore, and one restore must raise it by exactly one.
    EXPECT_EQ (p->presetCounter.load(), counter + 1);
    EXPECT_TRUE (Access::patchDirty (*p).load()); // published at once
    processOne (*p, 64);
    // After one processed block, the audio-side patch carries the restored cutoff and the same
    // number of modulations as the source's staging patch.
    EXPECT_FLOAT_EQ (Access::audioPatch (*p).cutoff, 1234.0f);
    EXPECT_EQ (Access::audioPatch (*p).mods.size(), Access::stagingPatch (*source).mods.size());
}

// Each PARAM is judged on its own: a bad value is limited, snapped or replaced by its default, and
// the other values still load. The scale and index attributes are limited in the same pass.
TEST (StateBlock, ValuesAreCheckedOneByOne)
{
    auto p = freshProcessor();
    const auto text =
        juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SLINGREV name=\"x\" index=\"5000\" uiScale=\"0.3\">")
        + "<PARAM id=\"level\" value=\"7.0\"/>"                                          // beyond the range: limited
        + "<PARAM id=\"aSemi\" value=\"2.5\"/>"                                          // snapped
        + "<PARAM id=\"cutoff\" value=\"nan\"/>"                                         // not finite: default
        + "<PARAM id=\"res\" value=\"inf\"/>" + "<PARAM id=\"drive\" value=\"0.5abc\"/>" // not a number: default
        + "<PARAM id=\"sub\" value=\"1e999\"/>" + "<PARAM id=\"noise\" value=\"0.25\"/>"
        + "<PARAM id=\"noSuchParameter\" value=\"1.0\"/>" + "<OTHER id=\"warmth\" value=\"0.9\"/>" + "</SLINGREV>";
    const auto block = blockFromText (text);
    p->setStateInformation (block.getData(), (int) block.getSize());

    // The level of 7.0 is clamped to the top of its range, 1.5, and the semi value of 2.5 snaps to
    // 3.0.
    EXPECT_EQ (rawValue (*p, pid::level), 1.5f);
    EXPECT_EQ (rawValue (*p, pid::osc (0).semi), 3.0f);
    EXPECT_EQ (rawValue (*p, pid::noise), 0.25f);
    // These ids carry nan, inf, text after the number, a value that overflows to infinity (1e999),
    // a tag other than PARAM (warmth), or no entry at all. Each takes its default, and the unknown
    // id noSuchParameter is passed over.
    const juce::String lacking[] = { pid::cutoff, pid::res,           pid::drive,         pid::sub,        pid::warmth,
                                     pid::bpm,    pid::osc (0).level, pid::lfo (1).beats, pid::mod (1).dst };
    for (const auto& id : lacking)
        EXPECT_NEAR (rawValue (*p, id), defaultOf (*p, id), 1.0e-4f * std::max (1.0f, defaultOf (*p, id)))
            << id; // lacking: default
    // The index of 5000 is clamped to 999, and a scale of 0.3 is not one that is kept, so it falls
    // to 0.
    EXPECT_EQ (p->presetIndex, 999);
    EXPECT_EQ (p->presetName, "x"); // a name that can be shown is kept
    EXPECT_EQ (p->uiScale, 0.0f);
}

// A sound changed by the editor keeps its name through a save and a restore, so the
// header still tells it from its factory entry.
TEST (StateBlock, ChangedSoundsKeepTheirNamesThroughARestore)
{
    // Each change gives the sound a name that differs from the factory entry's. The restore must
    // keep that name, the index and the values, and writing the state again must give the same
    // bytes.
    auto source = freshProcessor();
    auto target = freshProcessor();
    const std::pair<const char*, std::function<void (SlingrevProcessor&)>> changes[] = {
        { "SPARKA", [] (SlingrevProcessor& p) { p.sparka(); } },
        { "ALLT", [] (SlingrevProcessor& p) { p.applyRandomSound(); } },
        { "panel die", [] (SlingrevProcessor& p) { p.randomiseSection (slg4::Section::oscA, 0); } },
    };
    for (const auto& [what, change] : changes)
    {
        source->applyFactory (200); // "Rund Vägg"
        change (*source);
        const auto name = source->presetName;
        ASSERT_NE (name, juce::String::fromUTF8 ("Rund V\xc3\xa4gg")) << what;
        const auto block = blockOf (*source);
        // The target is set to the same entry first, so a restore that fell back to the entry's
        // name would still pass the index check but fail the name checks.
        target->applyFactory (200);

        target->setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (target->presetName, name) << what;
        EXPECT_EQ (target->presetIndex, 200) << what;
        EXPECT_EQ (target->apvts.state["name"].toString(), name) << what;
        EXPECT_EQ (snapshot (*target).values, snapshot (*source).values) << what;
        // Writing the restored target must reproduce the source block byte for byte.
        EXPECT_EQ (bytesOf (blockOf (*target)), bytesOf (block)) << what;
    }
}

// A stored name is kept when it is one a header can show; anything else gives the name of
// the stored index's factory entry.
TEST (StateBlock, AStoredNameIsKeptOnlyWhenItIsAShowableName)
{
    const auto entryName = juce::String::fromUTF8 (slg4::factoryList()[200].name);
    // A name of exactly kMaxSoundNameLength characters is kept; one character more falls back to
    // the entry's name.
    const auto longest = juce::String::repeatedString ("a", SlingrevProcessor::kMaxSoundNameLength);
    const auto longestWide =
        juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4"), SlingrevProcessor::kMaxSoundNameLength);
    // Rows that are empty, only spaces, or hold a line feed, tab, carriage return or control
    // characters all fall back to the entry's name. Numeric character references show how those
    // characters sit in the attribute text.
    const struct
    {
        juce::String attribute; // as written in the block
        juce::String wanted;
    } cases[] = {
        { "Rund V&#228;gg*", juce::String::fromUTF8 ("Rund V\xc3\xa4gg*") },
        { "Slumpat LEAD 1234567", "Slumpat LEAD 1234567" },
        { "x", "x" },
        { "Ljud &#x1F3B5;", juce::String::fromUTF8 ("Ljud \xf0\x9f\x8e\xb5") },
        { longest, longest },
        { longestWide, longestWide }, // characters are counted, not bytes
        { longest + "a", entryName },
        { "", entryName },
        { "   ", entryName },
        { "a&#10;b", entryName },
        { "a&#9;b", entryName },
        { "ab&#13;", entryName },
        { "&#127;", entryName },
        { "a&#x85;b", entryName },
        { "a&#x9F;", entryName },
    };
    auto p = freshProcessor();
    for (const auto& c : cases)
    {
        // A different factory sound is applied before each case, so a name that is kept cannot be
        // left over from the previous case.
        p->applyFactory (7);
        // The block has only name and index: no PARAM elements and no scale.
        const auto block = blockFromText ("<SLINGREV name=\"" + c.attribute + "\" index=\"200\"/>");
        p->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p->presetName, c.wanted) << c.attribute;
        EXPECT_EQ (p->presetIndex, 200) << c.attribute;
        EXPECT_EQ (p->apvts.state["name"].toString(), c.wanted) << c.attribute;
    }
}

TEST (StateBlock, IndexAndScaleAreLimited)
{
    auto p = freshProcessor();
    const struct
    {
        const char* index;
        const char* scale;
        int wantIndex;
        float wantScale;
    } cases[] = {
        { "-3", "0", 0, 0.0f },         { "17", "0.55", 17, 0.55f }, { "999", "1", 999, 1.0f },
        { "1000", "0.54", 999, 0.0f },  { "abc", "1.01", 0, 0.0f },  { "12.7", "nan", 12, 0.0f },
        { "1e12", "-0.75", 999, 0.0f }, { "", "", 0, 0.0f },         { "2", "1e300", 2, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto block =
            blockFromText (juce::String ("<SLINGREV index=\"") + c.index + "\" uiScale=\"" + c.scale + "\"/>");
        p->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p->presetIndex, c.wantIndex) << c.index;
        // With no name attribute, the name comes from the factory entry at the limited index.
        EXPECT_EQ (p->presetName, juce::String::fromUTF8 (slg4::factoryList()[(size_t) c.wantIndex].name));
        EXPECT_EQ (p->uiScale, c.wantScale) << c.scale;
    }
}

// The good block is taken at factory 42 with a scale of 0.8. The processor then moves to entry 7,
// so any partial load by a bad block shows as a change in the snapshot.
TEST (StateBlock, DamagedTruncatedEmptyOrForeignBlocksChangeNothing)
{
    auto p = freshProcessor();
    p->applyFactory (42);
    p->uiScale = 0.8f;
    const auto good = blockOf (*p);
    p->applyFactory (7); // what a bad block must leave alone
    const auto before = snapshot (*p);

    const auto goodBytes = std::string (static_cast<const char*> (good.getData()), good.getSize());
    // Each damaged case starts from its own copy of the good bytes.
    auto damaged = [&goodBytes] (auto change)
    {
        auto bytes = goodBytes;
        change (bytes);
        return bytes;
    };
    auto fromText = [] (const juce::String& t)
    {
        const auto b = blockFromText (t);
        return std::string (static_cast<const char*> (b.getData()), b.getSize());
    };

    // Bytes 4..7 are the length, so setting byte 5 to 0x7f states a length far beyond the block.
    // The text cases are framed correctly but hold broken, non-XML or foreign-rooted content.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "header only", goodBytes.substr (0, 8) },
        { "truncated by one byte", goodBytes.substr (0, goodBytes.size() - 1) },
        { "truncated in the middle", goodBytes.substr (0, goodBytes.size() / 2) },
        { "wrong magic", damaged ([] (std::string& b) { b[0] = 'X'; }) },
        { "length beyond the block", damaged ([] (std::string& b) { b[5] = (char) 0x7f; }) },
        { "length zero", damaged ([] (std::string& b) { b[4] = b[5] = b[6] = b[7] = 0; }) },
        { "no closing tag", fromText ("<SLINGREV index=\"3\"><PARAM id=\"sub\" value=\"1.0\"/>") },
        { "not xml", fromText ("{\"index\": 3}") },
        { "foreign root", fromText ("<OTHERSYNTH index=\"3\"><PARAM id=\"sub\" value=\"1.0\"/></OTHERSYNTH>") },
        { "random bytes", std::string (300, '\x9c') },
    };
    for (const auto& c : cases)
    {
        p->setStateInformation (c.bytes.data(), (int) c.bytes.size());
        EXPECT_TRUE (snapshot (*p) == before) << c.what;
    }
    // Null data, with a zero or a nonzero size, must also leave everything as it was.
    p->setStateInformation (nullptr, 0);
    p->setStateInformation (nullptr, 100);
    EXPECT_TRUE (snapshot (*p) == before);
}

// The expected bytes are copyXmlToBinary of a tree copy with the three properties set in the order
// name, index, uiScale. That order fixes the attribute order the processor must match.
TEST (StateBlock, BytesAreTheParameterTreeWithThreeAttributes)
{
    auto& p = sharedProcessor();
    const auto saved = std::make_tuple (p.uiScale, p.presetIndex, p.presetName);
    p.uiScale = 0.65f;
    p.presetIndex = 321;
    p.presetName = "Namn";

    auto state = p.apvts.copyState();
    state.setProperty ("name", "Namn", nullptr);
    state.setProperty ("index", 321, nullptr);
    // Widening the float 0.65f, not the literal 0.65, gives the same value the processor holds in
    // uiScale.
    state.setProperty ("uiScale", (double) 0.65f, nullptr);
    juce::MemoryBlock wanted;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), wanted);

    EXPECT_EQ (bytesOf (blockOf (p)), bytesOf (wanted));
    std::tie (p.uiScale, p.presetIndex, p.presetName) = saved;
}

TEST (StateBlock, ReadBackIsExactInOneCycle)
{
    // Factory sounds across the categories, and every parameter at an arbitrary value as a
    // host sets it: skewed ranges (cutoff, times, rates) are where a lossy restore shows.
    auto source = freshProcessor();
    auto target = freshProcessor();
    // The fixed seed gives the same random values in every run.
    juce::Random random (11);
    for (int round = 0; round < 16; ++round)
    {
        // Steps of 67 spread the 16 rounds across the factory list.
        source->applyFactory (round * 67);
        // Rounds divisible by 3 use a scale of 0. The others use 0.55 + 0.03 * round, from 0.58 in
        // round 1 up to 0.97 in round 14.
        source->uiScale = round % 3 == 0 ? 0.0f : 0.55f + 0.03f * (float) round;
        // Odd rounds also move every parameter to a random normalised value through the host path,
        // which lands between the factory values.
        if (round % 2 == 1)
            for (auto* param : source->getParameters())
                param->setValueNotifyingHost (random.nextFloat());
        const auto block = blockOf (*source);

        target->setStateInformation (block.getData(), (int) block.getSize());

        const auto want = snapshot (*source);
        const auto got = snapshot (*target);
        for (size_t i = 0; i < want.values.size(); ++i)
            EXPECT_EQ (got.values[i], want.values[i])
                << dynamic_cast<juce::RangedAudioParameter*> (source->getParameters()[(int) i])->paramID << ", round "
                << round;
        // Written again, the block is the one that was read, byte for byte.
        EXPECT_EQ (bytesOf (blockOf (*target)), bytesOf (block)) << "round " << round;
        // The test stops at the first failing round, so one fault is not reported for all 16
        // rounds.
        if (HasFailure())
            return;
    }
}
