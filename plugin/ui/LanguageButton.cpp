#include "LanguageButton.h"

#include "Language.h"

namespace sprak
{
Knapp::Knapp()
    : juce::Button ("SV | EN")
{
    setButtonText ("SV | EN");
    setTooltip ("Svenska / English");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Knapp::~Knapp() = default;

void Knapp::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (shouldDrawButtonAsHighlighted ? accent.withAlpha ((juce::uint8) 0xb2) : border);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    g.setFont (juce::Font (juce::jmin (0.72f * r.getHeight(), 11.0f), juce::Font::bold));

    const bool en = engelska();
    const auto vanster = r.withWidth (r.getWidth() * 0.5f);
    const auto hoger = r.withLeft (vanster.getRight());

    g.setColour (en ? dim : accent);
    g.drawText ("SV", vanster, juce::Justification::centred, false);
    g.setColour (en ? accent : dim);
    g.drawText ("EN", hoger, juce::Justification::centred, false);
}

bool vaxlaSprak (std::function<void()> rebuild)
{
    const bool nyttEngelskt = ! engelska();
    lage() = nyttEngelskt;
    laddat() = true;

    // Written during the click, not after the properties file's saving delay; a file
    // that cannot be written leaves the switch going on in the new language.
    sparaSprak (nyttEngelskt);

    if (rebuild != nullptr)
        juce::MessageManager::callAsync (std::move (rebuild));
    return nyttEngelskt;
}
} // namespace sprak
