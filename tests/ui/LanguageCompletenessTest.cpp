// After a language switch no text of the window is left in the other language, except
// those the table leaves alike. Runs over whatever the content holds.
#include "EditorTestKit.h"
#include "Language.h"
#include "LanguageTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Every text held by the standard widgets of the tree, in walk order, with its place.
juce::StringArray hallnaTexter (juce::Component& c, const juce::String& stig = {})
{
    // Each entry reads "path kind: text". The path joins kit::describe of every ancestor with "/",
    // and children are visited after their parent, depth first. A component that is both a Button
    // and a SettableTooltipClient yields two entries, one for its text and one for its tooltip.
    juce::StringArray ut;
    const auto har = stig + "/" + kit::describe (c);
    if (auto* b = dynamic_cast<juce::Button*> (&c))
        ut.add (har + " text: " + b->getButtonText());
    if (auto* l = dynamic_cast<juce::Label*> (&c))
        ut.add (har + " label: " + l->getText());
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        // Items carry their IDs, so that lists from two languages line up item by item when
        // compared.
        for (int i = 0; i < box->getNumItems(); ++i)
            ut.add (har + " item " + juce::String (box->getItemId (i)) + ": " + box->getItemText (i));
        ut.add (har + " shown: " + box->getText());
        ut.add (har + " nothing selected: " + box->getTextWhenNothingSelected());
        ut.add (har + " no choices: " + box->getTextWhenNoChoicesAvailable());
    }
    if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (&c))
        ut.add (har + " tooltip: " + t->getTooltip());
    for (auto* barn : c.getChildren())
        ut.addArray (hallnaTexter (*barn, har));
    return ut;
}

// A Swedish text that the table would have put into English (whole, or its trimmed core).
bool kvarPaSvenska (const juce::String& t)
{
    // Tries the text as given and then trimmed. A padded " SPARKA " misses the table as a whole,
    // but "SPARKA" is found. A hit whose table translation equals the text itself does not count,
    // since those texts stay alike in both languages; an empty text is never looked up.
    const auto& k = sprak::karta();
    for (const auto& s : { t, t.trim() })
    {
        const auto it = k.find (s.toStdString());
        if (s.isNotEmpty() && it != k.end() && juce::String::fromUTF8 (it->second) != s)
            return true;
    }
    return false;
}

juce::StringArray svenskaHallna (const juce::StringArray& texter)
{
    juce::StringArray ut;
    // Only what follows the first ": " is checked, so the path and kind prefix never match the
    // table.
    for (const auto& rad : texter)
        if (kvarPaSvenska (rad.fromFirstOccurrenceOf (": ", false, false)))
            ut.add (rad);
    return ut;
}

// Records the text a component tree paints: glyphs are mapped back to characters and
// joined into runs (one run per drawn text), while a software renderer does the drawing.
class TextInspelning : public juce::LowLevelGraphicsContext
{
public:
    // Draws through a software renderer while recording the text. Every call that changes the
    // clip, transform, fill or saved state, and every non-text drawing, closes the open run via
    // bryt(). setFont, setOpacity and getFont do not, so a run holds only glyphs drawn one after
    // another.
    explicit TextInspelning (const juce::Image& bild)
        : inre (bild)
    {
    }

    // Closes any run still open before returning, so call it only after painting has finished.
    juce::StringArray korningar()
    {
        bryt();
        return klara;
    }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> p) override
    {
        bryt();
        inre.setOrigin (p);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        bryt();
        inre.addTransform (t);
    }
    float getPhysicalPixelScaleFactor() override { return inre.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        bryt();
        return inre.clipToRectangle (r);
    }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override
    {
        bryt();
        return inre.clipToRectangleList (r);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override
    {
        bryt();
        inre.excludeClipRectangle (r);
    }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        bryt();
        inre.clipToPath (p, t);
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        bryt();
        inre.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return inre.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return inre.getClipBounds(); }
    bool isClipEmpty() const override { return inre.isClipEmpty(); }
    void saveState() override
    {
        bryt();
        inre.saveState();
    }
    void restoreState() override
    {
        bryt();
        inre.restoreState();
    }
    void beginTransparencyLayer (float o) override
    {
        bryt();
        inre.beginTransparencyLayer (o);
    }
    void endTransparencyLayer() override
    {
        bryt();
        inre.endTransparencyLayer();
    }
    void setFill (const juce::FillType& f) override
    {
        bryt();
        inre.setFill (f);
    }
    void setOpacity (float o) override { inre.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inre.setInterpolationQuality (q); }
    void fillRect (const juce::Rectangle<int>& r, bool b) override
    {
        bryt();
        inre.fillRect (r, b);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        bryt();
        inre.fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& r) override
    {
        bryt();
        inre.fillRectList (r);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        bryt();
        inre.fillPath (p, t);
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        bryt();
        inre.drawImage (i, t);
    }
    void drawLine (const juce::Line<float>& l) override
    {
        bryt();
        inre.drawLine (l);
    }
    void setFont (const juce::Font& f) override { inre.setFont (f); }
    const juce::Font& getFont() override { return inre.getFont(); }

    // A glyph joins the open run if it sits on the same baseline (within 0.5 pixels) and the gap
    // from the previous glyph's end lies between -0.5h and 1.5h; a gap over 0.15h adds a space.
    // With h = 10 and the previous end at x = 40: a glyph at x = 41 joins directly, one at 43 (gap
    // 3) joins after a space, and one at 60 (gap 20) starts a new run.
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto& font = inre.getFont();
        const auto tecken = teckenFor (font, glyph);
        const float x = t.getTranslationX(), y = t.getTranslationY();
        // The font height is scaled by the vertical factor of the transform; a zero factor counts
        // as 1 so the thresholds never collapse to zero.
        const float h = font.getHeight() * std::abs (t.mat11 != 0.0f ? t.mat11 : 1.0f);

        if (pagar.isNotEmpty())
        {
            const float glapp = x - slut;
            if (std::abs (y - radY) > 0.5f || glapp < -0.5f * h || glapp > 1.5f * h)
                bryt();
            else if (glapp > 0.15f * h)
                pagar << ' ';
        }
        radY = y;
        pagar << juce::String::charToString (tecken);
        // The end is estimated from the character's width at the horizontal scale, with the same
        // guard against zero.
        slut = x
               + font.getStringWidthFloat (juce::String::charToString (tecken))
                     * std::abs (t.mat00 != 0.0f ? t.mat00 : 1.0f);
        // The glyph is still drawn, so the image matches a normal paint.
        inre.drawGlyph (glyph, t);
    }

private:
    void bryt()
    {
        if (pagar.isNotEmpty())
            klara.add (pagar);
        pagar.clear();
    }

    // Builds a reverse map once per typeface. It lays out printable ASCII plus every Swedish and
    // English text of the table, then pairs the i-th glyph number with the i-th character until
    // either side runs out. emplace keeps the first character for a repeated glyph number, and a
    // glyph outside the map becomes '?', which matches no table entry.
    juce::juce_wchar teckenFor (const juce::Font& font, int glyph)
    {
        auto tf = font.getTypefacePtr();
        auto& karta = glyfer[tf.get()];
        if (karta.empty())
        {
            // Every character the table's texts use, and printable ASCII.
            juce::String alla;
            for (int c = 32; c < 127; ++c)
                alla << juce::String::charToString ((juce::juce_wchar) c);
            for (std::size_t i = 0; i < sprak::kOrdlistaAntal; ++i)
                alla << juce::String::fromUTF8 (sprak::kOrdlista[i].sv)
                     << juce::String::fromUTF8 (sprak::kOrdlista[i].en);
            juce::Array<int> nr;
            juce::Array<float> x;
            tf->getGlyphPositions (alla, nr, x);
            auto p = alla.getCharPointer();
            for (int i = 0; i < nr.size() && ! p.isEmpty(); ++i)
                karta.emplace (nr[i], p.getAndAdvance());
            typsnitt.add (tf);
        }
        const auto it = karta.find (glyph);
        return it != karta.end() ? it->second : (juce::juce_wchar) '?';
    }

    juce::LowLevelGraphicsSoftwareRenderer inre;
    std::map<juce::Typeface*, std::map<int, juce::juce_wchar>> glyfer;
    juce::ReferenceCountedArray<juce::Typeface> typsnitt; // keeps the map's keys alive
    juce::StringArray klara;
    juce::String pagar;
    float slut = 0, radY = 0;
};

// The texts a component paints, with the About card hidden and then shown.
juce::StringArray maladeTexter (SlingrevContent& content)
{
    juce::StringArray ut;
    // Paints once with the About card hidden and once with it shown, so the card's texts are
    // covered too; the card is hidden again afterwards.
    for (const bool om : { false, true })
    {
        content.aboutOverlay.setVisible (om);
        // A software image, so the wrapped software renderer can draw into it.
        juce::Image bild (juce::Image::ARGB, content.getWidth(), content.getHeight(), true, juce::SoftwareImageType());
        TextInspelning inspelning (bild);
        juce::Graphics g (inspelning);
        // The second argument (ignoreAlphaLevel) paints the tree without the component's own alpha
        // level being applied.
        content.paintEntireComponent (g, true);
        ut.addArray (inspelning.korningar());
    }
    content.aboutOverlay.setVisible (false);
    return ut;
}

juce::StringArray svenskaMalade (const juce::StringArray& texter)
{
    juce::StringArray ut;
    for (const auto& t : texter)
        if (kvarPaSvenska (t))
            ut.addIfNotAlreadyThere (t);
    return ut;
}

// The poll's view of the processor (the size text follows the window's scale).
SlingrevContent& aktuell (SlingrevEditor& ed)
{
    // Runs the content's timer callback once by hand, so texts driven by polling reflect the
    // processor before they are read.
    ed.content->timerCallback();
    return *ed.content;
}

// The entries where two lists differ, for a readable failure.
juce::String skillnad (const juce::StringArray& a, const juce::StringArray& b)
{
    juce::String ut;
    // Walks up to the longer list; StringArray's operator[] gives an empty string past the end, so
    // surplus entries show up against ''.
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            ut << i << ": '" << a[i] << "' vs '" << b[i] << "'\n";
    return ut;
}

TEST (LanguageCompleteness, SwitchLeavesNoTextOfTheOtherLanguage)
{
    LanguageScope scope;
    // Swedish is stored first so that the editor opens in Swedish.
    ASSERT_TRUE (sprak::sparaSprak (false));
    SlingrevProcessor processor;
    auto ed = std::make_unique<SlingrevEditor> (processor);
    ASSERT_NE (ed->content, nullptr);
    ASSERT_FALSE (sprak::engelska());

    // Swedish: the detectors see the Swedish texts (so they can see them later).
    const auto svHallna = hallnaTexter (aktuell (*ed));
    // The Swedish phase first proves that both detectors do find Swedish; otherwise the empty
    // results after the switch would prove nothing.
    const auto svMalade = maladeTexter (aktuell (*ed));
    const auto svSedda = svenskaMalade (svMalade);
    for (const char* t : { "SPARKA", "KLOCKA", "Ångra", "MOD-MATRIS", "FILTERRYTM" })
        EXPECT_TRUE (svSedda.contains (sprak::test::u8 (t))) << t << " not seen painted in:\n"
                                                             << svMalade.joinIntoString ("|");
    EXPECT_FALSE (svenskaHallna (svHallna).isEmpty());

    // To English: nothing held or painted is left in Swedish.
    kit::switchLanguage (*ed);
    // After the switch the stored language reads "en" as well.
    ASSERT_TRUE (sprak::engelska());
    EXPECT_EQ (sprak::lasSprak(), "en");
    const auto enHallna = hallnaTexter (aktuell (*ed));
    const auto enMalade = maladeTexter (aktuell (*ed));
    EXPECT_EQ (svenskaHallna (enHallna).joinIntoString ("\n"), "");
    EXPECT_EQ (svenskaMalade (enMalade).joinIntoString ("\n"), "");
    // The English words must be found among the painted runs themselves, not only among held
    // texts.
    for (const char* t : { "KICK IT", "CLOCK", "Undo", "MOD MATRIX", "FILTER RHYTHM" })
        EXPECT_TRUE (enMalade.contains (t)) << t << " not painted";

    // The switched window holds what a window opened in English holds.
    {
        // A fresh editor on the same processor opens in English, because the stored language is
        // now English; its held texts must equal the switched window's entry for entry.
        SlingrevEditor oppnad (processor);
        ASSERT_TRUE (sprak::engelska());
        EXPECT_EQ (skillnad (hallnaTexter (aktuell (oppnad)), enHallna), "");
    }

    // And back: the same texts as the window first opened in Swedish.
    kit::switchLanguage (*ed);
    // Switching back must restore the first Swedish lists exactly, held and painted, order
    // included.
    ASSERT_FALSE (sprak::engelska());
    EXPECT_EQ (sprak::lasSprak(), "sv");
    EXPECT_EQ (skillnad (hallnaTexter (aktuell (*ed)), svHallna), "");
    EXPECT_EQ (skillnad (maladeTexter (aktuell (*ed)), svMalade), "");
}
} // namespace
