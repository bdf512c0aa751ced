// The strict XML reader's own limits, at their edges: nesting and size.
#include <string>

#include <gtest/gtest.h>

#include "StrictXml.h"

namespace
{
// Builds levels of nested empty elements; nested (2) gives <a><a></a></a>.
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
    // These are the default rules with only the byte limit raised, to 1 MiB.
    slg4::StrictXmlRules rules;
    rules.maxBytes = 1u << 20;
    return rules;
}

TEST (StrictXml, NestingStopsAtTheDepthLimit)
{
    // Exactly kMaxXmlDepth levels pass, and one level more is refused.
    EXPECT_TRUE (takes (nested (slg4::kMaxXmlDepth), anyRoot()));
    EXPECT_FALSE (takes (nested (slg4::kMaxXmlDepth + 1), anyRoot()));
}

TEST (StrictXml, BytesStopAtTheirLimit)
{
    auto rules = anyRoot();
    const std::string text = "<r>" + std::string (100, 'x') + "</r>";
    // The byte limit is inclusive: the 107-byte text passes at a limit of 107 and fails at 106.
    rules.maxBytes = text.size();
    EXPECT_TRUE (takes (text, rules));
    rules.maxBytes = text.size() - 1;
    EXPECT_FALSE (takes (text, rules));
}

} // namespace
