/*
 * Gives tests a real processor and a content built on it, with ways to find components by
 * component id or name, click buttons, pick combo box items, paint the content and run the message
 * loop. Lookups walk the component tree depth first from the content through collect. A click is
 * posted and then delivered by pumping the loop.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "Language.h"
#include "widgets/ModKnob.h"

// The members initialise in declaration order (language, owned, processor, content), so the
// processor reference binds to the object that owned has just made, and content is built on that
// object.
EditorFixture::EditorFixture()
    : owned (std::make_unique<SlingrevProcessor>()), processor (*owned), content (processor)
{
}

EditorFixture::~EditorFixture() = default;

// Visits root before its children, and children in child order, so the first match met is the
// shallowest one on the leftmost branch.
void EditorFixture::collect (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    visit (root);
    for (auto* child : root.getChildren())
        collect (*child, visit);
}

juce::Component* EditorFixture::find (const juce::String& key)
{
    // The first id match and the first name match are kept apart, so an id match anywhere wins.
    // For example, a child named "x" loses to a later grandchild whose id is "x".
    juce::Component* byId = nullptr;
    juce::Component* byName = nullptr;
    collect (content, [&] (juce::Component& c)
    {
        if (byId == nullptr && c.getComponentID() == key)
            byId = &c;
        if (byName == nullptr && c.getName() == key)
            byName = &c;
    });
    return byId != nullptr ? byId : byName;
}

ModKnob* EditorFixture::modKnob (juce::Component& root, int dst)
{
    for (auto* knob : all<ModKnob> (root))
        if (knob->dst == dst)
            return knob;
    return nullptr;
}

void EditorFixture::click (const juce::String& key)
{
    auto* button = find<juce::Button> (key);
    ASSERT_NE (button, nullptr) << "no button " << key;
    click (*button);
}

void EditorFixture::click (juce::Button& button)
{
    // triggerClick posts the click; the message loop delivers it like a real one.
    button.triggerClick();
    // Five milliseconds of dispatching lets the posted click reach onClick before this returns.
    pump (5);
}

void EditorFixture::choose (juce::ComboBox& box, int id)
{
    // The sync notification runs onChange before choose returns, with no loop pumping needed.
    box.setSelectedId (id, juce::sendNotificationSync);
}

juce::Image EditorFixture::paint() { return paint (content); }

juce::Image EditorFixture::paint (juce::Component& c) { return kit::paintAlone (c); }

void EditorFixture::pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
