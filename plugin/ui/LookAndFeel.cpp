/*
 * Sets up the editor's look and feel: it fills JUCE's colour slots from SlgColours, maps the
 * default sans-serif face to kTypefaceName, and paints buttons, toggles, labels, combo boxes and
 * rotary sliders. Each text-drawing override first builds its line through a matching ...Caption
 * method and then draws that caption. captionsOf returns those same captions, or a CaptionSource's
 * own, so a check measures exactly what the paint routines put on screen. dialGeometry derives the
 * dial's sizes apart from the drawing, and drawRotarySlider paints from its result.
 */
#include "LookAndFeel.h"

// SlgLnF: colour table, button/box/menu fonts, the captions of the framework's widgets,
// and the dial drawing every Knob uses.

namespace
{
// A toggle button's text height and the side of its tick box, from its height.
float toggleFontSize (const juce::ToggleButton& button)
{
    // Example: a 16-high toggle gets a 12-point font and a 13.2 tick side; at 24 high and above
    // the font stays at 15.
    return juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
}

float toggleTickSide (const juce::ToggleButton& button) { return toggleFontSize (button) * 1.1f; }
} // namespace

// Only colours are set here; every drawing override below also reads SlgColours directly, so a
// colour changed only through setColour reaches some parts and not others.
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
    // component's; naming DejaVu Sans there makes the framework's own texts (labels,
    // tooltips) match ours. Naming a face empties the framework's typeface and glyph
    // caches, so it happens once per process: a new editor's look and feel names
    // nothing, and its first paint finds the faces, glyphs and kerning loaded.
    auto& fallback = juce::LookAndFeel::getDefaultLookAndFeel();
    // When this instance is itself the default look and feel, no name is set on it, and its
    // getTypefaceForFont below still maps the default face.
    if (&fallback != this)
        fallback.setDefaultSansSerifTypefaceName (kTypefaceName); // the same name again changes nothing
}

SlgLnF::~SlgLnF() = default;

// Only a font still naming the generic default sans-serif face is redirected to kTypefaceName; a
// font that names any other face goes through the base look and feel unchanged.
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
    // A toggled-on button takes its on colour; a press brightens the face by 0.15 and a hover by
    // 0.06.
    const bool on = button.getToggleState();
    const auto base = on ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    const auto face = down ? base.brighter (0.15f) : highlighted ? base.brighter (0.06f) : base;

    // A half-pixel inset puts the 1-pixel outline on whole pixels; jmax keeps a zero-size button
    // from giving a negative rectangle.
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                                juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    g.setColour (face);
    g.fillRoundedRectangle (bounds, 4.0f);

    // A toggled-on button's outline matches its face, so it shows no separate border; a hovered
    // one gets a translucent sodium edge.
    const auto outline = button.getToggleState() ? face
                         : highlighted           ? SlgColours::sodium.withAlpha ((juce::uint8) 0x99)
                                                 : SlgColours::line2;
    g.setColour (outline);
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

// The text's room inside the rounded face, as the framework places a button's text.
Caption SlgLnF::textButtonCaption (juce::TextButton& button)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    // Example: a 100×24 button gets a 12-point font, yIndent 4, corner 12, fontHeight 7 and
    // indents of 7, so its text room is (7, 4, 86, 16).
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A side joined to a neighbour takes a quarter of the corner instead of half, giving the text
    // more room there.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const juce::Rectangle<int> room (leftIndent, yIndent, juce::jmax (0, button.getWidth() - leftIndent - rightIndent),
                                     juce::jmax (0, button.getHeight() - 2 * yIndent));
    return Caption::fitted (button.getButtonText(), font, room.toFloat(), juce::Justification::centred);
}

void SlgLnF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The toggled state picks the text colour; a disabled button's text is drawn at half alpha.
    g.setColour (
        button
            .findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    textButtonCaption (button).draw (g);
}

// The text right of the tick box, in the plain face at three quarters of the height.
Caption SlgLnF::toggleButtonCaption (juce::ToggleButton& button)
{
    // Example: a 16-high toggle trims 23 pixels on the left (tick 13.2 rounded to 13, plus 10) and
    // 2 on the right.
    const auto room =
        button.getLocalBounds().withTrimmedLeft (juce::roundToInt (toggleTickSide (button)) + 10).withTrimmedRight (2);
    return Caption::fitted (button.getButtonText(), juce::Font (toggleFontSize (button)), room.toFloat(),
                            juce::Justification::centredLeft);
}

void SlgLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const float tick = toggleTickSide (button);
    // The tick box sits 4 pixels in and is centred vertically: a 16-high button puts it at y 1.4.
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tick) * 0.5f, tick, tick, button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    if (! button.isEnabled())
        g.setOpacity (0.5f);
    toggleButtonCaption (button).draw (g);
}

Caption SlgLnF::labelCaption (juce::Label& label)
{
    const auto room = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // A label's own minimum horizontal scale wins when it is set above zero; otherwise captions
    // stop at Caption::kMinScale.
    const float minScale =
        label.getMinimumHorizontalScale() > 0.0f ? label.getMinimumHorizontalScale() : Caption::kMinScale;
    return Caption::fitted (label.getText(), getLabelFont (label), room.toFloat(), label.getJustificationType(),
                            minScale);
}

void SlgLnF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // While the label is being edited its text editor shows the text, so no caption is drawn here.
    if (! label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        labelCaption (label).draw (g);
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

// A CaptionSource is asked first; otherwise only components painted by SlgLnF have captions, and
// each yields at most one. A label under editing yields none, matching drawLabel.
std::vector<Caption> SlgLnF::captionsOf (juce::Component& component)
{
    if (auto* source = dynamic_cast<CaptionSource*> (&component))
        return source->captions();

    auto* lnf = dynamic_cast<SlgLnF*> (&component.getLookAndFeel());
    if (lnf == nullptr)
        return {};

    if (auto* button = dynamic_cast<juce::TextButton*> (&component))
        return { lnf->textButtonCaption (*button) };
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&component))
        return { lnf->toggleButtonCaption (*toggle) };
    if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && ! label->isBeingEdited())
        return { lnf->labelCaption (*label) };
    return {};
}

juce::Font SlgLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button's height, capped at 13 points: a 20-high button gets 10 points.
    return juce::FontOptions (juce::jmin ((float) buttonHeight * 0.5f, 13.0f), juce::Font::bold);
}

juce::Font SlgLnF::getPopupMenuFont() { return juce::FontOptions (14.0f, juce::Font::plain); }

void SlgLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                                juce::jmax (0.0f, (float) height - 1.0f));
    g.setColour (SlgColours::raised);
    g.fillRoundedRectangle (bounds, 4.0f);

    g.setColour (box.hasKeyboardFocus (true) ? SlgColours::sodium : SlgColours::line2);
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    // The arrow is an 8×5 triangle centred 14 pixels from the right edge, inside the 18 pixels
    // positionComboBoxText leaves free on that side.
    const float cx = (float) width - 14.0f;
    const float cy = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (SlgColours::sodium);
    g.fillPath (arrow);
}

juce::Font SlgLnF::getComboBoxFont (juce::ComboBox&) { return juce::FontOptions (13.0f, juce::Font::bold); }

void SlgLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text label keeps 6 pixels on the left and 18 on the right for the arrow, and 1 pixel top
    // and bottom.
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

SlgLnF::DialGeometry SlgLnF::dialGeometry (int x, int y, int width, int height) noexcept
{
    const auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height);
    // A 2-pixel margin on every side; jmax keeps an area smaller than 4 pixels from giving a
    // negative size.
    const float w = juce::jmax (0.0f, area.getWidth() - 4.0f);
    const float h = juce::jmax (0.0f, area.getHeight() - 4.0f);

    DialGeometry d;
    d.centre = { area.getX() + 2.0f + w * 0.5f, area.getY() + 2.0f + h * 0.5f };
    // Example: a 60×60 area gives size 56, thickness 5.04, radius 25.48 (the stroke's outer edge
    // at 28) and body 38.86.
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

    // A zero radius means no room for the track, so only the body is tried.
    if (d.radius > 0.0f)
    {
        juce::Path track;
        track.addCentredArc (d.centre.x, d.centre.y, d.radius, d.radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (SlgColours::line);
        g.strokePath (track, stroke);

        const float valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        // A range crossing zero fills from the arc's middle. The smaller angle goes first so that
        // a value left of centre still draws its arc forward.
        const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
        const float originAngle = bipolar ? (rotaryStartAngle + rotaryEndAngle) * 0.5f : rotaryStartAngle;

        juce::Path value;
        value.addCentredArc (d.centre.x, d.centre.y, d.radius, d.radius, 0.0f, juce::jmin (originAngle, valueAngle),
                             juce::jmax (originAngle, valueAngle), true);
        g.setColour (slider.isEnabled() ? fill : SlgColours::muted);
        g.strokePath (value, stroke);
    }

    // The body leaves 1.7 thicknesses of gap inside the track on each side; it vanishes when the
    // dial is too small.
    if (d.body > 0.0f)
    {
        const auto body = juce::Rectangle<float> (d.body, d.body).withCentre (d.centre);
        g.setColour (SlgColours::raised);
        g.fillEllipse (body);
        g.setColour (SlgColours::line2);
        g.drawEllipse (body, 1.0f);

        const float valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
        juce::Path pointer;
        // The pointer is built pointing straight up from the origin, starting 3 pixels inside the
        // body's edge and 0.32 of its diameter long. It is then rotated by the value angle and
        // moved to the centre, matching the arc's angles, which run clockwise from twelve o'clock.
        pointer.addRoundedRectangle (-1.5f, -d.body * 0.5f + 3.0f, 3.0f, d.body * 0.32f, 1.5f);
        pointer.applyTransform (juce::AffineTransform::rotation (valueAngle).translated (d.centre));
        g.setColour (SlgColours::pointer);
        g.fillPath (pointer);
    }
}
