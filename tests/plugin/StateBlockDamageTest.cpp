// Damaged state blocks, built from a real one: each is either refused with nothing
// changed, or it is still a whole, well-formed block and is read by the per-value rules.
// The judge of "well-formed" here is a second XML reader (libxml2), and the rules are
// restated below from the design, so nothing is taken from the reader under test.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <map>
#include <optional>
#include <regex>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "FactoryList.h"
#include "ProcessorFixture.h"
#include "StateBlockSupport.h"

using namespace slg4test;

namespace
{
// ---- the rules, restated ------------------------------------------------------------

// A decimal number (optional sign, digits and point, optional exponent), spaces around
// it allowed; an overflow reads as an infinity. Nothing else is a number.
std::optional<double> number (std::string text)
{
    while (! text.empty() && std::strchr (" \t\r\n", text.back()) != nullptr)
        text.pop_back();
    const auto first = text.find_first_not_of (" \t\r\n");
    if (first == std::string::npos || text.find_first_not_of ("0123456789+-.eE", first) != std::string::npos)
        return std::nullopt;
    static const locale_t c = newlocale (LC_ALL_MASK, "C", (locale_t) 0);
    const char* begin = text.c_str() + first;
    char* end = nullptr;
    const double v = strtod_l (begin, &end, c);
    if (end == begin || *end != 0)
        return std::nullopt;
    return v;
}

struct Expected
{
    std::map<juce::String, float> values; // every parameter
    int index;
    juce::String name;
    float scale;
};

std::string propertyOf (xmlNodePtr node, const char* name)
{
    xmlChar* v = xmlGetNoNsProp (node, reinterpret_cast<const xmlChar*> (name));
    if (v == nullptr)
        return {};
    std::string s (reinterpret_cast<const char*> (v));
    xmlFree (v);
    return s;
}

bool hasProperty (xmlNodePtr node, const char* name)
{
    return xmlHasNsProp (node, reinterpret_cast<const xmlChar*> (name), nullptr) != nullptr;
}

// The text is UTF-8: an XML declaration that names another encoding misdescribes it.
bool declaresUtf8OrNothing (const std::string& text)
{
    if (text.compare (0, 5, "<?xml") != 0)
        return true;
    const auto declaration = text.substr (0, text.find ("?>"));
    std::smatch m;
    if (! std::regex_search (declaration, m, std::regex ("encoding\\s*=\\s*[\"']([^\"']*)[\"']")))
        return true;
    return juce::String (m[1].str()).equalsIgnoreCase ("UTF-8");
}

// Elements nested deeper than 64 levels, the root being the first, are refused.
int levelsOf (xmlNodePtr element)
{
    int deepest = 0;
    for (auto child = element->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            deepest = std::max (deepest, levelsOf (child));
    return 1 + deepest;
}

// The stored name when a header can show it (the names' own rule, held by its own tests),
// else the name of the stored index's factory entry.
juce::String nameFrom (const std::string& stored, int index)
{
    const auto name = juce::String::fromUTF8 (stored.data(), (int) stored.size());
    return SlingrevProcessor::isShowableName (name) ? name
                                                    : juce::String::fromUTF8 (slg4::factoryList()[(size_t) index].name);
}

// What a block must do to the processor, or nothing when it must be refused.
std::optional<Expected> expectedFrom (SlingrevProcessor& p, const std::string& bytes)
{
    // The frame: magic, length, the text and its zero byte inside the block.
    if (bytes.size() < 9 || bytes.compare (0, 4, "VC2!") != 0)
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*> (bytes.data());
    const size_t length = (size_t) b[4] | ((size_t) b[5] << 8) | ((size_t) b[6] << 16) | ((size_t) b[7] << 24);
    if (length == 0 || length + 9 > bytes.size() || b[8 + length] != 0)
        return std::nullopt;

    const auto doc = xmlReadMemory (bytes.data() + 8, (int) length, nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr)
        return std::nullopt;
    std::optional<Expected> result;
    const auto root = xmlDocGetRootElement (doc);
    if (doc->intSubset == nullptr && declaresUtf8OrNothing (bytes.substr (8, length)) && root != nullptr
        && root->ns == nullptr && std::strcmp (reinterpret_cast<const char*> (root->name), "SLINGREV") == 0
        && levelsOf (root) <= 64)
    {
        Expected e;
        std::map<juce::String, float> stored;
        for (auto child = root->children; child != nullptr; child = child->next)
        {
            if (child->type != XML_ELEMENT_NODE
                || std::strcmp (reinterpret_cast<const char*> (child->name), "PARAM") != 0
                || ! hasProperty (child, "id"))
                continue;
            const auto v = number (propertyOf (child, "value"));
            if (v.has_value() && std::fabs (*v) <= (double) std::numeric_limits<float>::max())
                stored[juce::String::fromUTF8 (propertyOf (child, "id").c_str())] = (float) *v;
        }
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            const auto found = stored.find (ranged->paramID);
            const float wanted =
                found != stored.end() ? found->second : ranged->convertFrom0to1 (ranged->getDefaultValue());
            e.values[ranged->paramID] = ranged->getNormalisableRange().snapToLegalValue (wanted);
        }
        const double index = number (propertyOf (root, "index")).value_or (0.0);
        e.index = (int) std::max (0.0, std::min (999.0, index));
        e.name = nameFrom (propertyOf (root, "name"), e.index);
        double scale = number (propertyOf (root, "uiScale")).value_or (0.0);
        if (! (std::fabs (scale) <= 2.0))
            scale = 0.0;
        const float s = (float) scale;
        e.scale = s == 0.0f || (s >= 0.55f && s <= 1.0f) ? s : 0.0f;
        result = e;
    }
    xmlFreeDoc (doc);
    return result;
}

// ---- applying a block and judging what happened ------------------------------------

// Hands the block over and checks the rule; returns whether the block was taken.
bool handOverAndJudge (SlingrevProcessor& p, const std::string& bytes, const std::string& what)
{
    const auto before = snapshot (p);
    const auto expected = expectedFrom (p, bytes);
    p.setStateInformation (bytes.data(), (int) bytes.size());
    const auto after = snapshot (p);

    if (! expected.has_value())
    {
        EXPECT_TRUE (after == before) << what << ": a block that is not whole and well-formed changed the state";
        return false;
    }
    EXPECT_EQ (after.counter, before.counter + 1) << what << ": a well-formed block was refused";
    if (after.counter == before.counter)
        return false;

    // A damaged digit can ask for a value the parameter cannot hold exactly (its plain
    // values are what its range makes of floats in 0..1): then the nearest one it holds.
    int wrong = 0;
    for (const auto& [id, value] : expected->values)
    {
        const auto& range = p.apvts.getParameter (id)->getNormalisableRange();
        const float step = 2.5e-7f * (std::fabs (range.start) + std::fabs (range.end) + std::fabs (value));
        if (! (std::fabs (rawValue (p, id) - value) <= step) && ++wrong <= 3)
            ADD_FAILURE() << what << ": " << id << " is " << rawValue (p, id) << ", not " << value;
    }
    EXPECT_EQ (p.presetIndex, expected->index) << what;
    EXPECT_EQ (p.presetName, expected->name) << what;
    EXPECT_EQ (p.apvts.state["name"].toString(), p.presetName) << what;
    EXPECT_EQ (p.uiScale, expected->scale) << what;
    return true;
}

// A real block with a sound of its own, a few values moved off the sound, a name
// written with character references, and a scale.
std::string realBlock()
{
    auto source = freshProcessor();
    source->applyFactory (999); // "Rund Ström"
    source->setParam ("cutoff", 1234.5f);
    source->setParam ("env2R", 777.0f);
    source->setParam ("m5Src", 7.0f);
    source->setParam ("lfo3Rate", 0.37f);
    source->uiScale = 0.8f;
    return bytesOf (blockOf (*source));
}

// A root of its own around elements nested the given number of levels.
std::string nestedIn (const std::string& rootStart, int levels, const std::string& rootEnd)
{
    std::string open, close;
    for (int i = 0; i < levels; ++i)
    {
        open += "<X>";
        close += "</X>";
    }
    return rootStart + open + close + rootEnd;
}

std::string framed (const std::string& text)
{
    return bytesOf (blockFromText (juce::String::fromUTF8 (text.data(), (int) text.size())));
}

std::string framedBytes (const std::string& text)
{
    std::string block = "VC2!";
    const auto n = (uint32_t) text.size();
    for (int k = 0; k < 4; ++k)
        block += (char) ((n >> (8 * k)) & 0xff);
    return block + text + '\0';
}

struct DamageFixture : ::testing::Test
{
    std::unique_ptr<SlingrevProcessor> p = freshProcessor();
    std::string good = realBlock();

    void SetUp() override
    {
        p->applyFactory (7); // a different sound, so that taking a block always shows
        p->uiScale = 0.6f;
    }
};
} // namespace

TEST_F (DamageFixture, TheUndamagedBlockIsTaken)
{
    EXPECT_TRUE (handOverAndJudge (*p, good, "undamaged"));
    EXPECT_EQ (p->presetIndex, 999);
    EXPECT_EQ (p->uiScale, 0.8f);
}

TEST_F (DamageFixture, EveryTruncationChangesNothing)
{
    for (size_t n = 0; n < good.size(); ++n)
    {
        const auto before = snapshot (*p);
        p->setStateInformation (good.data(), (int) n);
        ASSERT_TRUE (snapshot (*p) == before) << "cut to " << n << " bytes";
    }
    // Cut inside the text but framed again as whole: never well-formed, since the root closes last.
    const auto text = good.substr (8, good.size() - 9);
    for (size_t n = 0; n < text.size(); n += 7)
        handOverAndJudge (*p, framedBytes (text.substr (0, n)), "text cut to " + std::to_string (n));
}

TEST_F (DamageFixture, SingleByteDamagesAreRefusedOrFollowTheRules)
{
    const unsigned char values[] = { 0x00, ' ', '"', '<', '/', '7', 'e', 0xff, 0xc3 };
    int taken = 0, refused = 0;
    for (size_t at = 0; at < good.size(); ++at)
        for (const auto v : values)
        {
            if ((unsigned char) good[at] == v)
                continue;
            auto bytes = good;
            bytes[at] = (char) v;
            (handOverAndJudge (*p, bytes, "byte " + std::to_string (at) + " = " + std::to_string (v)) ? taken
                                                                                                      : refused)++;
            if (HasFailure())
                return;
        }
    // Both outcomes occur: digits and spaces inside values keep a block well-formed.
    EXPECT_GT (taken, 1000);
    EXPECT_GT (refused, 1000);
}

TEST_F (DamageFixture, KnownBadBlocksChangeNothing)
{
    const std::string text = good.substr (8, good.size() - 9);
    auto replaced = [&text] (const std::string& from, const std::string& to)
    {
        auto t = text;
        const auto at = t.find (from);
        EXPECT_NE (at, std::string::npos) << from;
        return t.replace (at, from.size(), to);
    };
    const auto rootStart = text.find ("<SLINGREV");
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "root in lower case",
          framed (replaced ("<SLINGREV ", "<slingrev ").substr (0, text.size() - 11) + "</slingrev>") },
        { "root without its end tag", framed (text.substr (0, text.size() - 11)) },
        { "end tag cut", framed (text.substr (0, text.size() - 3)) },
        { "end tag misspelt", framed (replaced ("</SLINGREV>", "</SLINGREX>")) },
        { "second root", framed (text + "<SLINGREV/>") },
        { "cut inside the root's start tag", framed ("<SLINGREV") },
        { "cut after name=\"", framed (text.substr (0, text.find ("name=\"") + 6)) },
        { "cut after index=\"999\"", framed (text.substr (0, text.find ("index=\"999\"") + 11)) },
        { "cut after uiScale=\"", framed (text.substr (0, text.find ("uiScale=\"") + 9)) },
        { "cut inside the root's start tag, from the declaration on", framed (text.substr (0, rootStart + 9)) },
        { "entity defined in a document type",
          framed ("<!DOCTYPE SLINGREV [<!ENTITY e \"&&e;\">]><SLINGREV index=\"&e;\"/>") },
        { "harmless document type", framed ("<!DOCTYPE SLINGREV><SLINGREV index=\"3\"/>") },
        { "external entity",
          framed ("<!DOCTYPE SLINGREV [<!ENTITY e SYSTEM \"/etc/passwd\">]><SLINGREV index=\"&e;\"/>") },
        { "undefined entity", framed ("<SLINGREV index=\"&e;\"/>") },
        { "bytes that are not UTF-8", framedBytes ("<?" + std::string (9, '\xff')) },
        { "overlong UTF-8", framedBytes ("<SLINGREV name=\"\xc0\xae\" index=\"3\"/>") },
        { "UTF-8 surrogate", framedBytes ("<SLINGREV name=\"\xed\xa0\x80\" index=\"3\"/>") },
        { "UTF-8 beyond U+10FFFF", framedBytes ("<SLINGREV name=\"\xf4\x90\x80\x80\" index=\"3\"/>") },
        { "zero byte inside the text", framedBytes (std::string ("<SLINGREV index=\"3\">\0</SLINGREV>", 32)) },
        { "declared length beyond the block",
          good.substr (0, 4) + std::string ("\xff\xff\xff\x7f", 4) + good.substr (8) },
        { "no zero byte after the text", good.substr (0, good.size() - 1) + "x" },
        { "frame only", std::string ("VC2!\0\0\0\0\0", 9) },
        { "elements nested deeper than 64 levels", framed (nestedIn ("<SLINGREV index=\"3\">", 64, "</SLINGREV>")) },
    };
    for (const auto& c : cases)
    {
        ASSERT_FALSE (expectedFrom (*p, c.bytes).has_value()) << c.what; // the judge agrees these are bad
        const auto before = snapshot (*p);
        p->setStateInformation (c.bytes.data(), (int) c.bytes.size());
        EXPECT_TRUE (snapshot (*p) == before) << c.what;
    }
}

TEST_F (DamageFixture, OddButWellFormedBlocksFollowTheRules)
{
    const struct
    {
        const char* what;
        std::string text;
        int index;
    } cases[] = {
        // A processing instruction followed by text inside the root: no parameters, so defaults.
        { "instruction and text", "<SLINGREV><?x?>t</SLINGREV>", 0 },
        { "exponent beyond any double", "<SLINGREV index=\"1e4294967297\"/>", 999 },
        { "negative exponent beyond any double", "<SLINGREV index=\"5e-4294967297\"/>", 0 },
        { "long exponent that fits", "<SLINGREV index=\"0000000000000000000000000000012e0000000000000000001\"/>", 120 },
        { "comment, spaces and references",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<SLINGREV index=\" &#52;2 \" "
          "uiScale=\"0.5&#53;\">"
          "<PARAM id=\"level\" value=\"&#48;.25\"/><PARAM id=\"sub\" value=\"\t0.5\n\"/><![CDATA[x]]></SLINGREV>",
          42 },
        { "locale-style comma", "<SLINGREV index=\"7\"><PARAM id=\"noise\" value=\"0,5\"/></SLINGREV>", 7 },
        { "nested and foreign elements",
          "<SLINGREV index=\"8\"><X><PARAM id=\"noise\" value=\"0.9\"/></X>"
          "<param id=\"sub\" value=\"0.9\"/><PARAM value=\"0.9\"/></SLINGREV>",
          8 },
        { "elements nested 64 levels deep", nestedIn ("<SLINGREV index=\"10\">", 63, "</SLINGREV>"), 10 },
        { "repeated identifier",
          "<SLINGREV index=\"9\"><PARAM id=\"noise\" value=\"0.1\"/>"
          "<PARAM id=\"noise\" value=\"0.3\"/><PARAM id=\"noise\" value=\"x\"/></SLINGREV>",
          9 },
    };
    for (const auto& c : cases)
    {
        const auto bytes = framed (c.text);
        ASSERT_TRUE (handOverAndJudge (*p, bytes, c.what)) << c.what;
        EXPECT_EQ (p->presetIndex, c.index) << c.what;
    }
    // Values typed from the rules, as a check on the judge itself.
    EXPECT_EQ (rawValue (*p, "noise"), 0.3f);
    handOverAndJudge (*p, framed (cases[4].text), cases[4].what);
    EXPECT_EQ (rawValue (*p, "level"), 0.25f);
    EXPECT_EQ (rawValue (*p, "sub"), 0.5f);
    EXPECT_EQ (p->uiScale, 0.55f);
}
