#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Caption.h"

// The About card: a veil over the whole content with a card that tells where the
// instrument comes from, and a footer with its title and subtitle. Hidden until the
// content shows it (a click on the header title); any click on it hides it again.
// The story's texts are rows of the language table (sprak::kOm...).
class AboutOverlay
    : public juce::Component
    , public CaptionSource
{
public:
    AboutOverlay (const juce::String& title, const juce::String& subtitle);
    ~AboutOverlay() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The card inside a content of the given size.
    static juce::Rectangle<int> cardBounds (int width, int height);

    // The story as painted: five pieces, the second and fourth highlighted.
    juce::AttributedString story() const;

    // The one-line texts of the card: the studio's name, the maker's line, the
    // headline and the footer's two ends (the story wraps, so it is no caption).
    struct Lines
    {
        Caption studio, maker, headline, footerLeft, footerRight;
    };
    Lines lines() const;
    std::vector<Caption> captions() override;

    const juce::String title;
    const juce::String subtitle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
