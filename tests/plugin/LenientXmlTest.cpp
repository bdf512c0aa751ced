// The lenient reader and writer against JUCE's own: on texts that JUCE reads and writes
// without harm, both find the same element (or none) and write the same number of bytes;
// where JUCE's would loop or crash, this one says so without doing it.
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LenientXml.h"

namespace
{
using slg4::lenient::Outcome;

struct Counted
{
    size_t elements = 0;
    int depth = 0;
};

Counted countJuce (const juce::XmlElement& e)
{
    Counted c { 1, 1 };
    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (! child->isTextElement())
        {
            const auto sub = countJuce (*child);
            c.elements += sub.elements;
            c.depth = std::max (c.depth, sub.depth + 1);
        }
    return c;
}

// What JUCE's reader and its default writer make of the text, beside ours.
void expectSameAsJuce (const std::string& text)
{
    SCOPED_TRACE (text);
    const auto ours = slg4::lenient::read (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (ours.outcome, Outcome::refused);
    const auto juce = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_EQ (ours.outcome == Outcome::element, juce != nullptr);
    if (juce == nullptr)
        return;
    EXPECT_EQ (ours.root.tag, juce->getTagName());
    // writeTo ends the document with a line break of its own.
    EXPECT_EQ (slg4::lenient::written (ours.root, 0) + "\r\n",
               juce->toString (juce::XmlElement::TextFormat().withoutHeader()));
    const auto counted = countJuce (*juce);
    EXPECT_EQ (slg4::lenient::elementCount (ours.root), counted.elements);
    EXPECT_EQ (slg4::lenient::depthOf (ours.root), counted.depth);
    if (! slg4::lenient::oneLineWriteCrashes (ours.root))
        EXPECT_GT (juce->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).length(), 0);
}

TEST (LenientXml, ReadsAndWritesAsJuceDoes)
{
    const std::vector<std::string> texts {
        "<3",     // JUCE takes a tag of digits, and an unclosed one
        "< 5 ms", // and refuses this
        "<a",
        "<a b=1/>",
        "<a b=\"1\" b='2'/>",
        "<a>t<b/></a>",
        "<a>&#1;&#x1F600;&lt;&GT;&Amp;&quot;&apos;</a>",
        "<a>&unknown; &</a>",
        "<a>&<b/>;</a>", // an unknown entity that begins with '<' is read as elements
        "<a><![CDATA[<x>]]>t</a>",
        "<?xml version=\"1.0\"?><!-- c --><?pi?><a>\r\n<b c=\"&#10;\"/>\t</a>",
        "<a x=\"aaaaaaaaaaaaaaaaaaaa\" y=\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbb\" z=\"c\" w=\"d\"><b/></a>",
        "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Kort \xc3\xa5&#1;\"><MIDIINPUT "
        "name=\"x\"/></DEVICESETUP>",
        "<a><b><c>t</c></b>u<d/></a>",
        "<a></b>",
        "<a>t",
        "<a b=\"unclosed/>",
        "text",
        "",
    };
    for (const auto& text : texts)
        expectSameAsJuce (text);
}

// Small random texts from XML's pieces, each compared with JUCE where JUCE comes back.
TEST (LenientXml, RandomTextsReadAsJuceReadsThem)
{
    const char* pieces[] = { "<",   ">",     "/>",    "</", "a",    "b",    "3",  " ",        "\r\n", "=",
                             "\"",  "'",     "&",     ";",  "&lt;", "&#1;", "t",  "<!--",     "-->",  "<![CDATA[",
                             "]]>", "<?x?>", "<?xml", "?>", "<a>",  "</a>", "&<", "\xc3\xa5", "\t",   "x=\"1\"" };
    juce::Random random (24);
    int compared = 0;
    for (int i = 0; i < 20000; ++i)
    {
        std::string text;
        const int n = 1 + random.nextInt (14);
        for (int k = 0; k < n; ++k)
            text += pieces[random.nextInt ((int) std::size (pieces))];
        if (slg4::lenient::read (juce::String::fromUTF8 (text.data(), (int) text.size())).outcome == Outcome::refused)
            continue; // JUCE would not come back
        expectSameAsJuce (text);
        if (HasFailure())
            return;
        ++compared;
    }
    EXPECT_GT (compared, 15000);
}

// Runs JUCE's reader or one-line writer in a child process: whether it came back within
// the time given.
bool juceComesBack (std::function<void()> work)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::alarm (1);
        work();
        ::_exit (0);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

TEST (LenientXml, SaysWhereJucesReaderLoopsForEver)
{
    for (const std::string text : { "<a><?x?>t</a>", "<a>u<?x?> t</a>" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (slg4::lenient::read (juce::String (text)).outcome, Outcome::refused);
        EXPECT_FALSE (juceComesBack ([&text] { juce::parseXML (juce::String (text)); }));
    }
    // A processing instruction before an element, or before the end, is skipped.
    EXPECT_EQ (slg4::lenient::read (juce::String ("<a><?x?><b/><?y?></a>")).outcome, Outcome::element);
}

TEST (LenientXml, SaysWhereJucesOneLineWriterCrashes)
{
    struct Case
    {
        const char* text;
        bool crashes;
    };
    const Case cases[] {
        { "<a>t<b><c/></b></a>", true }, // an element after text, with children
        { "<a>t<b x=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" y=\"1\"/></a>",
          true }, // wrapped attributes
        { "<a>t<b/></a>", false },
        { "<a>t<b>u</b></a>", false },
        { "<a><b><c/></b>t</a>", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto ours = slg4::lenient::read (juce::String (c.text));
        ASSERT_EQ (ours.outcome, Outcome::element);
        EXPECT_EQ (slg4::lenient::oneLineWriteCrashes (ours.root), c.crashes);
        const auto xml = juce::parseXML (juce::String (c.text));
        EXPECT_EQ (juceComesBack ([&xml] { xml->toString (juce::XmlElement::TextFormat().singleLine()); }),
                   ! c.crashes);
    }
}

TEST (LenientXml, StopsAtItsLimits)
{
    std::string deep;
    for (int i = 0; i < 64; ++i)
        deep += "<a>";
    for (int i = 0; i < 64; ++i)
        deep += "</a>";
    EXPECT_EQ (slg4::lenient::read (juce::String (deep)).outcome, Outcome::element);
    EXPECT_EQ (slg4::lenient::read (juce::String ("<a>" + deep + "</a>")).outcome, Outcome::refused);

    slg4::lenient::Limits few;
    few.maxElements = 3;
    EXPECT_EQ (slg4::lenient::read (juce::String ("<a><b/><c/></a>"), few).outcome, Outcome::element);
    EXPECT_EQ (slg4::lenient::read (juce::String ("<a><b/><c/><d/></a>"), few).outcome, Outcome::refused);

    // JUCE scans the rest of the text for a ';' at every '&', and finds the end of an
    // attribute's text at every entity in it: both quadratic.
    EXPECT_EQ (slg4::lenient::read (juce::String ("<a>" + std::string (60000, '&') + "</a>")).outcome,
               Outcome::refused);
    EXPECT_EQ (slg4::lenient::read (juce::String ("<a>" + std::string (2000, '&') + "</a>")).outcome, Outcome::none);
    auto entities = [] (int n)
    {
        std::string s = "<a b=\"";
        for (int i = 0; i < n; ++i)
            s += "&amp;";
        return juce::String (s + "\"/>");
    };
    EXPECT_EQ (slg4::lenient::read (entities (60000)).outcome, Outcome::refused);
    EXPECT_EQ (slg4::lenient::read (entities (10000)).outcome, Outcome::element);

    EXPECT_EQ (slg4::lenient::read (juce::String ("<!DOCTYPE a><a/>")).outcome, Outcome::refused);
}
} // namespace
