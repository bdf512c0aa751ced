#include "LookAndFeel.h"

// SlgLnF: colour table, button/box/menu fonts, and the dial drawing every Knob uses.

SlgLnF::SlgLnF()
{
    using namespace SlgColours;
    setColour (juce::ResizableWindow::backgroundColourId, ground);
    setColour (juce::TextButton::buttonColourId, raised);
    setColour (juce::TextButton::buttonOnColourId, sodium);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, ground);
    setColour (juce::ComboBox::backgroundColourId, raised);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, line2);
    setColour (juce::ComboBox::arrowColourId, sodium);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, sodium);
    setColour (juce::PopupMenu::highlightedTextColourId, ground);
    setColour (juce::PopupMenu::headerTextColourId, muted);
    setColour (juce::Slider::rotarySliderFillColourId, sodium);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::Slider::textBoxBackgroundColourId, raised);
    setColour (juce::Slider::textBoxOutlineColourId, line2);
    setColour (juce::Label::textColourId, text);
    setColour (juce::ListBox::backgroundColourId, panel);
    setColour (juce::ScrollBar::thumbColourId, line2);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, sodium);

    // JUCE resolves every font's typeface through the default look and feel, not the
    // component's; naming DejaVu Sans there too makes the framework's own texts
    // (labels, tooltips, toggle captions) match ours.
    setDefaultSansSerifTypefaceName (kTypefaceName);
    auto& fallback = juce::LookAndFeel::getDefaultLookAndFeel();
    if (&fallback != this)
        fallback.setDefaultSansSerifTypefaceName (kTypefaceName);
}

SlgLnF::~SlgLnF() = default;

juce::Typeface::Ptr SlgLnF::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        juce::Font named (font);
        named.setTypefaceName (kTypefaceName);
        return juce::Typeface::createSystemTypefaceFor (named);
    }

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void SlgLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    const auto base = on ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    const auto face = down ? base.brighter (0.15f) : highlighted ? base.brighter (0.06f) : base;

    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                                juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    g.setColour (face);
    g.fillRoundedRectangle (bounds, 4.0f);

    const auto outline = button.getToggleState() ? face
                         : highlighted           ? SlgColours::sodium.withAlpha ((juce::uint8) 0x99)
                                                 : SlgColours::line2;
    g.setColour (outline);
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

juce::Font SlgLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::FontOptions (juce::jmin ((float) buttonHeight * 0.5f, 13.0f), juce::Font::bold);
}

juce::Font SlgLnF::getPopupMenuFont()
{
    return juce::FontOptions (14.0f, juce::Font::plain);
}

void SlgLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                                juce::jmax (0.0f, (float) height - 1.0f));
    g.setColour (SlgColours::raised);
    g.fillRoundedRectangle (bounds, 4.0f);

    g.setColour (box.hasKeyboardFocus (true) ? SlgColours::sodium : SlgColours::line2);
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    const float cx = (float) width - 14.0f;
    const float cy = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (SlgColours::sodium);
    g.fillPath (arrow);
}

juce::Font SlgLnF::getComboBoxFont (juce::ComboBox&)
{
    return juce::FontOptions (13.0f, juce::Font::bold);
}

void SlgLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

SlgLnF::DialGeometry SlgLnF::dialGeometry (int x, int y, int width, int height) noexcept
{
    const auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height);
    const float w = juce::jmax (0.0f, area.getWidth() - 4.0f);
    const float h = juce::jmax (0.0f, area.getHeight() - 4.0f);

    DialGeometry d;
    d.centre = { area.getX() + 2.0f + w * 0.5f, area.getY() + 2.0f + h * 0.5f };
    d.size = juce::jmin (w, h);
    d.thickness = juce::jmax (d.size * 0.09f, 2.5f);
    d.radius = juce::jmax (0.0f, d.size - d.thickness) * 0.5f;
    d.body = juce::jmax (0.0f, d.size - 2.0f * 1.7f * d.thickness);
    return d;
}

void SlgLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto d = dialGeometry (x, y, width, height);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const juce::PathStrokeType stroke (d.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    if (d.radius > 0.0f)
    {
        juce::Path track;
        track.addCentredArc (d.centre.x, d.centre.y, d.radius, d.radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (SlgColours::line);
        g.strokePath (track, stroke);

        const float valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
        const float originAngle = bipolar ? (rotaryStartAngle + rotaryEndAngle) * 0.5f : rotaryStartAngle;

        juce::Path value;
        value.addCentredArc (d.centre.x, d.centre.y, d.radius, d.radius, 0.0f, juce::jmin (originAngle, valueAngle),
                             juce::jmax (originAngle, valueAngle), true);
        g.setColour (slider.isEnabled() ? fill : SlgColours::muted);
        g.strokePath (value, stroke);
    }

    if (d.body > 0.0f)
    {
        const auto body = juce::Rectangle<float> (d.body, d.body).withCentre (d.centre);
        g.setColour (SlgColours::raised);
        g.fillEllipse (body);
        g.setColour (SlgColours::line2);
        g.drawEllipse (body, 1.0f);

        const float valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        juce::Path pointer;
        pointer.addRoundedRectangle (-1.5f, -d.body * 0.5f + 3.0f, 3.0f, d.body * 0.32f, 1.5f);
        pointer.applyTransform (juce::AffineTransform::rotation (valueAngle).translated (d.centre));
        g.setColour (SlgColours::pointer);
        g.fillPath (pointer);
    }
}
