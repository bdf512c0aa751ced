// The About card: veil, card with a warning stripe, the studio's name, the maker's
// line, the story (headline and five pieces from the language table) and the footer.
#include "AboutOverlay.h"

#include "Design.h"
#include "FontOptions.h"
#include "Language.h"
#include "Palette.h"

namespace
{
using design::sv;

constexpr int kCardW = 680;
constexpr int kCardH = 520;
constexpr int kInset = 44; // text column from the card's left edge
// The column is as wide as the card minus the inset on both sides (680 − 2 × 44 = 592), so the
// text sits centred in the card.
constexpr int kColumnW = 592;
constexpr int kStripe = 10; // height of the stripe along the top, and its bar width
constexpr int kStoryTop = 170;
constexpr int kStoryMaxH = 318;
constexpr float kStoryFont = 14.5f;
constexpr int kFooterY = 480, kFooterH = 18;
constexpr float kFooterGap = 12.0f; // between the footer's two texts
// This alpha is applied to the ground colour over the whole component, leaving what lies beneath
// faintly visible around the card.
constexpr juce::uint8 kVeilAlpha = 0xe6;
} // namespace

AboutOverlay::AboutOverlay (const juce::String& t, const juce::String& s)
    : title (t),
      subtitle (s)
{
}

AboutOverlay::~AboutOverlay() = default;

juce::Rectangle<int> AboutOverlay::cardBounds (int width, int height)
{
    // The card keeps its fixed size and is centred by integer division. For example, a 1000×700
    // component puts it at (160, 90). A component smaller than the card gives a negative origin,
    // and the card is cut off at the component's edges.
    return { (width - kCardW) / 2, (height - kCardH) / 2, kCardW, kCardH };
}

// This is rebuilt on every paint. Plain pieces in the text colour alternate with bold pieces in
// sodium, and each piece goes through the language table, so a change of language shows at the
// next repaint.
juce::AttributedString AboutOverlay::story() const
{
    juce::AttributedString s;
    s.setLineSpacing (5.0f);
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    const juce::Font plain = juce::FontOptions (kStoryFont);
    const juce::Font bold = juce::FontOptions (kStoryFont, juce::Font::bold);
    s.append (sprak::tr (sv (sprak::kOmForst)), plain, SlgColours::text);
    s.append (sprak::tr (sv (sprak::kOmKlubb)), bold, SlgColours::sodium);
    s.append (sprak::tr (sv (sprak::kOmSedan)), plain, SlgColours::text);
    s.append (sprak::tr (sv (sprak::kOmNamn)), bold, SlgColours::sodium);
    s.append (sprak::tr (sv (sprak::kOmSlut)), plain, SlgColours::text);
    return s;
}

// Positions come from the current size and are measured from the card's top, so paint() and
// captions() always agree on where each line lies.
AboutOverlay::Lines AboutOverlay::lines() const
{
    const auto card = cardBounds (getWidth(), getHeight());
    const int left = card.getX() + kInset;
    const int y0 = card.getY();
    auto at = [left, y0] (int y, int h) { return juce::Rectangle<int> (left, y0 + y, kColumnW, h).toFloat(); };
    const auto centredLeft = juce::Justification::centredLeft;

    Lines l;
    l.studio = Caption::fitted ("GJUTERIBODEN", juce::FontOptions (46.0f, juce::Font::bold).withHorizontalScale (0.8f),
                                at (38, 48), centredLeft);
    l.maker = Caption::fitted (sprak::tr ("KRUMELSTAD AUDIO"), juce::FontOptions (10.5f), at (86, 16), centredLeft);
    l.headline = Caption::fitted (sprak::tr (sv (sprak::kOmRubrik)), juce::FontOptions (24.0f, juce::Font::bold),
                                  at (128, 30), centredLeft);

    // The closing hint keeps the right end; the footer's text has the rest of the row.
    const auto footer = at (kFooterY, kFooterH);
    l.footerRight = Caption::fitted (sprak::tr (sv ("Klicka f\xc3\xb6r att st\xc3\xa4nga")), juce::FontOptions (10.5f),
                                     footer, juce::Justification::centredRight);
    l.footerLeft = Caption::fitted (title + sprak::tr (sv ("  \xc2\xb7  ")) + subtitle, juce::FontOptions (10.5f),
                                    footer.withTrimmedRight (l.footerRight.width() + kFooterGap), centredLeft);
    return l;
}

std::vector<Caption> AboutOverlay::captions()
{
    const auto l = lines();
    return { l.studio, l.maker, l.headline, l.footerLeft, l.footerRight };
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (SlgColours::ground.withAlpha (kVeilAlpha));

    const auto card = cardBounds (getWidth(), getHeight());
    const int x0 = card.getX();
    const int y0 = card.getY();
    g.setColour (SlgColours::panel);
    g.fillRoundedRectangle (card.toFloat(), 8.0f);
    g.setColour (SlgColours::sodium);
    // The outline is inset by half a pixel and shrunk by one, so its stroke falls inside the
    // filled card.
    g.drawRoundedRectangle ((float) x0 + 0.5f, (float) y0 + 0.5f, (float) kCardW - 1.0f, (float) kCardH - 1.0f, 8.0f,
                            1.2f);

    {
        // Slanted bars along the top, cut off at the card's edges.
        juce::Graphics::ScopedSaveState state (g);
        // The clip keeps the bars within the stripe band and one pixel inside either side edge, so
        // they stop short of the outline.
        g.reduceClipRegion (x0 + 1, y0, kCardW - 2, kStripe);
        // Each bar is a slanted parallelogram, 10 wide on every row and 20 apart, so bars and gaps
        // alternate. The first bar starts 20 to the left so that its slant already fills the
        // band's left end. The bars keep the sodium colour set above.
        for (int xs = x0 + 1 - 2 * kStripe; xs < x0 + 1 + kCardW - 2; xs += 2 * kStripe)
        {
            juce::Path bar;
            bar.startNewSubPath ((float) xs, (float) (y0 + kStripe));
            bar.lineTo ((float) (xs + kStripe), (float) y0);
            bar.lineTo ((float) (xs + 2 * kStripe), (float) y0);
            bar.lineTo ((float) (xs + kStripe), (float) (y0 + kStripe));
            bar.closeSubPath();
            g.fillPath (bar);
        }
    }

    const int left = x0 + kInset;
    const auto l = lines();
    // The studio name is drawn in sodium, which the saved state restored after the stripe.
    l.studio.draw (g);

    g.setColour (SlgColours::muted);
    l.maker.draw (g);

    g.setColour (SlgColours::text);
    l.headline.draw (g);

    juce::TextLayout layout;
    layout.createLayout (story(), (float) kColumnW);
    // The story is clipped to at most kStoryMaxH plus 4 pixels of height, whatever length the
    // language gives it.
    const int storyH = std::min ((int) layout.getHeight(), kStoryMaxH) + 4;
    layout.draw (g, juce::Rectangle<int> (left, y0 + kStoryTop, kColumnW, storyH).toFloat());

    g.setColour (SlgColours::muted);
    l.footerLeft.draw (g);
    l.footerRight.draw (g);
}

// A click anywhere on the overlay, card or veil, hides it.
void AboutOverlay::mouseDown (const juce::MouseEvent&) { setVisible (false); }
