/*
 * Creates, lights and lays out a row of radio buttons kept in a caller-owned OwnedArray; add
 * appends to whatever the array already holds, and show and place act on every button in it.
 */
#include "panels/SelectButtons.h"

namespace selectbuttons
{
void add (juce::Component& panel, juce::OwnedArray<juce::TextButton>& buttons, const juce::StringArray& captions,
          int radioGroup, const juce::String& idStem, const std::function<void (int)>& onSelect)
{
    for (int i = 0; i < captions.size(); ++i)
    {
        auto* b = buttons.add (new juce::TextButton (captions[i]));
        b->setComponentID (idStem + juce::String (i + 1));
        b->setRadioGroupId (radioGroup);
        // i is captured by value, so each button reports its own index, not the loop's last value.
        b->onClick = [onSelect, i] { onSelect (i); };
        panel.addAndMakeVisible (b);
    }
}

void show (juce::OwnedArray<juce::TextButton>& buttons, int index)
{
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == index, juce::dontSendNotification);
}

void place (juce::OwnedArray<juce::TextButton>& buttons, int x, int step, int y, int w, int h)
{
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (x + step * i, y, w, h);
}
} // namespace selectbuttons
