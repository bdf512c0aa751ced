#include <gtest/gtest.h>

#include <map>

#include "EditorTestKit.h"
#include "ParamIds.h"

// The component ids by which the end-to-end scripts find what they click (through the
// control_map tool): each names the control that does what its name says, and within the
// window no id names two components.
TEST (ControlIds, SelectButtonsShowTheLfoAndTheEnvelopeTheyName)
{
    EditorFixture f;
    // From the last one down: the first is shown from the start.
    for (int n = slg4::pid::kNumLfos; n >= 1; --n)
    {
        f.click ("lfoSelect" + juce::String (n));
        EXPECT_EQ (f.content.lfoPanel.lfoIndex, n - 1) << "lfoSelect" << n;
    }
    for (int n = slg4::pid::kNumEnvelopes; n >= 1; --n)
    {
        f.click ("envSelect" + juce::String (n));
        EXPECT_EQ (f.content.envPanel.envIndex, n - 1) << "envSelect" << n;
    }
}

TEST (ControlIds, TheWindowNamesItsLanguageButtonAndNoIdTwice)
{
    SlingrevProcessor p;
    LanguageScope language;
    SlingrevEditor editor (p, std::nullopt);
    EXPECT_EQ (editor.findChildWithID ("languageButton"), &editor.languageButton);

    std::map<juce::String, int> uses;
    kit::visitAll (editor,
                   [&uses] (juce::Component& c)
                   {
                       if (c.getComponentID().isNotEmpty())
                           ++uses[c.getComponentID()];
                   });
    for (const auto& [id, n] : uses)
        EXPECT_EQ (n, 1) << id;
    EXPECT_EQ (uses.count ("lfoSelect1"), 1u); // the walk reaches into the panels
}
