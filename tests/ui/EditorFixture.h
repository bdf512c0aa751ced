#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LanguageTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

class ModKnob;

// A real processor and a content at its design size (1280 x 820), without a window.
// Its timer runs, but tests drive the poll themselves with tick().
struct EditorFixture
{
    EditorFixture();
    ~EditorFixture();

    // The first component (depth first, the content included) whose component id or,
    // failing that, name equals `key`; nullptr when there is none.
    juce::Component* find (const juce::String& key);
    template <typename T>
    T* find (const juce::String& key) { return dynamic_cast<T*> (find (key)); }

    // The first modulation-target knob of destination `dst` below `root` (depth first);
    // nullptr when there is none.
    static ModKnob* modKnob (juce::Component& root, int dst);

    // Every component of type T below `root` (depth first, in child order).
    template <typename T>
    static juce::Array<T*> all (juce::Component& root)
    {
        juce::Array<T*> found;
        collect (root, [&found] (juce::Component& c) { if (auto* t = dynamic_cast<T*> (&c)) found.add (t); });
        return found;
    }

    // Clicks the button found by `key` as the user does: its onClick runs, a toggling
    // button toggles. Fails the test when there is no such button.
    void click (const juce::String& key);
    static void click (juce::Button& button);

    // Picks item `id` of a combo box and lets its onChange run.
    static void choose (juce::ComboBox& box, int id);

    // One poll tick, as the timer would run it.
    void tick() { content.timerCallback(); }

    // The content painted into a software image at its design size.
    juce::Image paint();
    static juce::Image paint (juce::Component& c);

    // Runs the message loop for `ms` milliseconds (posted calls, async updates).
    static void pump (int ms = 20);

    LanguageScope language;
    std::unique_ptr<SlingrevProcessor> owned;
    SlingrevProcessor& processor;
    SlingrevContent content;

private:
    static void collect (juce::Component& root, const std::function<void (juce::Component&)>& visit);
};
