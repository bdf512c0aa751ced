#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sprak
{
// The "SV | EN" button in front of the content: the active language lit in `accent`,
// the other in `dim`. A click switches the language (see vaxlaSprak).
class Knapp : public juce::Button
{
public:
    Knapp();
    ~Knapp() override;

    juce::Colour accent { 0xffff8a1f };
    juce::Colour dim { 0xff8b8e91 };
    juce::Colour border { 0xff34383b };

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knapp)
};

// The language switch: flips the flags (Swedish <-> English; English when the setting
// was never loaded), writes the choice to the settings file at once, then posts
// `rebuild` to the message thread. Returns the new language (true for English).
bool vaxlaSprak (std::function<void()> rebuild);

// The click handler of an editor's language button:
//     languageButton.onClick = sprak::klickHandlare (*this);
// Its posted rebuild holds only a safe pointer, so an editor closed before the
// rebuild runs is left alone; every click posts its own rebuild.
// `Editor` is a component with a public byggPanel().
template <typename Editor>
std::function<void()> klickHandlare (Editor& editor)
{
    Editor* ed = &editor;
    return [ed]
    {
        vaxlaSprak (
            [safe = juce::Component::SafePointer<Editor> (ed)]
            {
                if (safe != nullptr)
                    safe->byggPanel();
            });
    };
}
} // namespace sprak
