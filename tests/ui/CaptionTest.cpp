// Captions: the fitting of one line into its room, and a walk over the whole content in
// both languages that finds every caption whole, every choice of every combo box too.
#include <gtest/gtest.h>

#include "Caption.h"
#include "EditorTestKit.h"
#include "LookAndFeel.h"

namespace
{
const juce::Font kBold = juce::FontOptions (10.5f, juce::Font::bold);

TEST (Caption, FittingKeepsAFittingTextAndNarrowsAWideOneToItsRoom)
{
    const float natural = kBold.getStringWidthFloat ("Mod wheel");
    ASSERT_GT (natural, 20.0f);

    struct Case
    {
        float room;          // as a part of the natural width
        float baseScale;     // the font's own horizontal scale
        float expectedScale; // the drawn font's scale
        bool whole;
    };
    const Case table[] = {
        { 1.5f, 1.0f, 1.0f, true },   // room to spare: as it is
        { 1.0f, 1.0f, 1.0f, true },   // exactly its width
        { 0.9f, 1.0f, 0.9f, true },   // narrowed to the room
        { 0.72f, 1.0f, 0.72f, true }, // just above the narrowest
        { 0.6f, 1.0f, 0.7f, false },  // the narrowest is not narrow enough
        { 0.8f, 0.8f, 0.64f, true },  // a condensed font narrows from its own scale
        { 0.5f, 0.8f, 0.56f, false }, // ... at most to 0.7 of it
    };

    for (const auto& c : table)
    {
        const auto font = juce::Font (kBold).withHorizontalScale (c.baseScale);
        const float room = c.room * natural * c.baseScale;
        const auto caption =
            Caption::fitted ("Mod wheel", font, { 3.0f, 2.0f, room, 12.0f }, juce::Justification::centred);
        EXPECT_NEAR (caption.font.getHorizontalScale(), c.expectedScale, 1.0e-4f) << "room " << c.room;
        EXPECT_EQ (caption.whole(), c.whole) << "room " << c.room;
        EXPECT_NEAR (caption.width(), natural * c.expectedScale, 0.01f) << "room " << c.room;
        EXPECT_FLOAT_EQ (caption.font.getHeight(), kBold.getHeight());
        EXPECT_TRUE (caption.font.isBold());
    }
}

TEST (Caption, EmptyTextOrRoomCannotBreakTheFitting)
{
    const auto empty = Caption::fitted ({}, kBold, { 0.0f, 0.0f, 10.0f, 10.0f }, juce::Justification::centred);
    EXPECT_TRUE (empty.whole());
    EXPECT_FLOAT_EQ (empty.font.getHorizontalScale(), 1.0f);

    const auto noRoom = Caption::fitted ("LFO 1", kBold, { 0.0f, 0.0f, 0.0f, 10.0f }, juce::Justification::centred);
    EXPECT_FALSE (noRoom.whole());
    EXPECT_FLOAT_EQ (noRoom.font.getHorizontalScale(), Caption::kMinScale);
}

// A software renderer that counts the glyphs drawn through it.
class GlyphCounter : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        ++glyphs;
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    int glyphs = 0;
};

// The glyphs a component draws itself, its children left out.
int glyphsPainted (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    GlyphCounter counter (image);
    {
        juce::Graphics g (counter);
        c.paint (g);
        c.paintOverChildren (g);
    }
    return counter.glyphs;
}

// The component's ids, names or classes from the content down, for messages.
juce::String pathOf (juce::Component& c)
{
    juce::String path;
    for (auto* at = &c; at != nullptr; at = at->getParentComponent())
        path = path.isEmpty() ? kit::describe (*at) : kit::describe (*at) + " > " + path;
    return path;
}

::testing::AssertionResult whole (const Caption& c, juce::Component& where)
{
    if (c.whole())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << c.text << "\" in " << pathOf (where) << ": " << c.width()
                                         << " wide at scale " << c.font.getHorizontalScale() << ", room "
                                         << c.room.getWidth();
}

// Checks every caption below `root`, hidden components included (they can be shown),
// and every item that a combo box can show; returns how many captions it saw.
int checkCaptions (juce::Component& root)
{
    int seen = 0;
    const auto captions = SlgLnF::captionsOf (root);
    for (const auto& c : captions)
    {
        EXPECT_TRUE (whole (c, root));
        ++seen;
    }

    // A component that draws text lists it, or the walk could not see it.
    if (captions.empty())
        EXPECT_EQ (glyphsPainted (root), 0) << pathOf (root) << " draws text that it does not list as captions";

    if (auto* box = dynamic_cast<juce::ComboBox*> (&root))
    {
        auto* label = dynamic_cast<juce::Label*> (box->getChildComponent (0));
        auto* lnf = dynamic_cast<SlgLnF*> (&box->getLookAndFeel());
        EXPECT_TRUE (label != nullptr && lnf != nullptr) << pathOf (root) << " shows its text otherwise";
        if (label != nullptr && lnf != nullptr)
        {
            const auto shown = box->getText();
            for (int i = 0; i < box->getNumItems(); ++i)
            {
                label->setText (box->getItemText (i), juce::dontSendNotification);
                EXPECT_TRUE (whole (lnf->labelCaption (*label), *box));
                ++seen;
            }
            label->setText (shown, juce::dontSendNotification);
        }
    }

    for (auto* child : root.getChildren())
        seen += checkCaptions (*child);
    return seen;
}

class ContentCaptions : public ::testing::TestWithParam<bool>
{
};

TEST_P (ContentCaptions, EveryCaptionReadsWhole)
{
    LanguageScope language (GetParam());
    EditorFixture f;
    sprak::oversattAllt (f.content); // as the editor does after building a content
    f.tick();

    EXPECT_GT (checkCaptions (f.content), 100);
}

// The sound box shows one category's names at a time, and the name of a changed or
// generated sound as free text: every factory name, and the widest a die gives (the
// largest seed), in each category.
TEST_P (ContentCaptions, EverySoundNameReadsWholeInTheSoundBox)
{
    LanguageScope language (GetParam());
    EditorFixture f;
    sprak::oversattAllt (f.content);
    const char* const categories[] = { "BAS", "LEAD", "PLOCK", "MATTA", "SEKVENS", "STAB", "MASKIN", "KLONK" };
    ASSERT_EQ (f.content.categoryLists.size(), std::size (categories));

    for (size_t c = 0; c < f.content.categoryLists.size(); ++c)
    {
        ASSERT_FALSE (f.content.categoryLists[c].empty());
        f.processor.applyFactory (f.content.categoryLists[c].front());
        f.content.refreshPresetBoxes();
        EXPECT_EQ (f.content.soundBox.getNumItems(), (int) f.content.categoryLists[c].size());
        checkCaptions (f.content.soundBox);

        f.processor.presetName = juce::String ("Slumpat ") + categories[c] + " 4294967295";
        f.content.refreshPresetBoxes();
        EXPECT_TRUE (f.content.soundBox.getText().endsWith (" 4294967295"));
        checkCaptions (f.content.soundBox);
    }
}

INSTANTIATE_TEST_SUITE_P (BothLanguages, ContentCaptions, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "English" : "Swedish"; });
} // namespace
