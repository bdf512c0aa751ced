// The strict XML reader's own limits, at their edges: nesting, number of elements, size,
// and the well-formed forms that JUCE's reader and writer mishandle, where JUCE follows.
#include <string>

#include <gtest/gtest.h>

#include "StrictXml.h"

namespace
{
std::string nested (int levels)
{
    std::string open, close;
    for (int i = 0; i < levels; ++i)
    {
        open += "<a>";
        close = "</a>" + close;
    }
    return open + close;
}

bool takes (const std::string& text, const slg4::StrictXmlRules& rules)
{
    return slg4::readStrictXml (text.data(), text.size(), rules);
}

slg4::StrictXmlRules anyRoot()
{
    slg4::StrictXmlRules rules;
    rules.maxBytes = 1u << 20;
    return rules;
}

TEST (StrictXml, NestingStopsAtTheDepthLimit)
{
    EXPECT_TRUE (takes (nested (slg4::kMaxXmlDepth), anyRoot()));
    EXPECT_FALSE (takes (nested (slg4::kMaxXmlDepth + 1), anyRoot()));
}

TEST (StrictXml, ElementsAndBytesStopAtTheirLimits)
{
    auto rules = anyRoot();
    rules.maxElements = 3;
    EXPECT_TRUE (takes ("<r><a/><b/></r>", rules));
    EXPECT_FALSE (takes ("<r><a/><b/><c/></r>", rules));

    rules = anyRoot();
    const std::string text = "<r>" + std::string (100, 'x') + "</r>";
    rules.maxBytes = text.size();
    EXPECT_TRUE (takes (text, rules));
    rules.maxBytes = text.size() - 1;
    EXPECT_FALSE (takes (text, rules));
}

TEST (StrictXml, WhatJuceMishandlesIsRefusedOnlyWhereJuceReadsAfter)
{
    auto rules = anyRoot();
    for (const std::string text : { "<r><?x?>t</r>", "<?x?><r/>", "<r/><?x y?>",         // instructions
                                    "<r><a>t<b><c/></b></a></r>", "<r><a><b/>t</a></r>", // mixed content
                                    "<r><a><![CDATA[]]><b/></a></r>", "<r><a>&#65;<b/></a></r>" })
    {
        rules.juceReadsAfter = false;
        EXPECT_TRUE (takes (text, rules)) << text;
        rules.juceReadsAfter = true;
        EXPECT_FALSE (takes (text, rules)) << text;
    }
    // Neither the XML declaration, nor text alone, nor white space between elements.
    for (const std::string text : { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>",
                                    "<r><a>t &amp; u</a><b><![CDATA[x]]></b></r>", "<r>\r\n <a/>\t<b/>&#10;</r>" })
        EXPECT_TRUE (takes (text, rules)) << text;
}
} // namespace
