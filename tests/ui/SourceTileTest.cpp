#include <gtest/gtest.h>

#include "EditorTestKit.h"
#include "widgets/SourceTile.h"

// SourceTile: construction and its colours by source, with and without the pointer.
namespace
{
TEST (SourceTile, ConstructedWithTheDragCursorAndTheSwedishTooltip)
{
    SourceTile tile (3);
    EXPECT_EQ (tile.index, 3);
    EXPECT_TRUE (tile.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_EQ (tile.getTooltip(), juce::String::fromUTF8 ("Dra till en ratt f\xc3\xb6r att modulera den"));
}

// A 90 x 20 tile: face (0.5, 0.5, 89, 19), outline along its edge, dot of 5 at
// (5.5, 7), the name from x 13.5. Probes sit on the face right of the name, on the top
// edge and in the dot.
TEST (SourceTile, TileTakesTheColourOfItsSource)
{
    struct Case
    {
        int index;
        juce::uint32 argb;
    };
    const Case table[] = { { 0, 0xffff8a1f },  { 3, 0xffff8a1f },  { 4, 0xff4fd1e0 },  { 7, 0xffb9b6ae },
                           { 10, 0xffe56b5c }, { 14, 0xffb58cf0 }, { 15, 0xffe0c14f }, { 17, 0xffe0c14f } };

    for (const auto& c : table)
    {
        SourceTile tile (c.index);
        tile.setSize (90, 20);
        const juce::Colour colour (c.argb);
        const auto image = kit::paintOver (tile, SlgColours::panel);
        EXPECT_TRUE (kit::near (image.getPixelAt (85, 10),
                                SlgColours::panel.overlaidWith (colour.withAlpha ((juce::uint8) 0x2e))))
            << "face, index " << c.index;
        EXPECT_TRUE (kit::near (image.getPixelAt (45, 0), colour)) << "outline, index " << c.index;
        EXPECT_TRUE (kit::near (image.getPixelAt (7, 9), colour)) << "dot, index " << c.index;
    }
}

TEST (SourceTile, ANewIndexShowsAtTheNextPaint)
{
    SourceTile tile (0);
    tile.setSize (90, 20);
    tile.index = 15; // the LFO panel re-points its tile
    const auto image = kit::paintOver (tile, SlgColours::panel);
    EXPECT_TRUE (kit::near (image.getPixelAt (7, 9), SlgColours::rytm));
}

TEST (SourceTile, FaceLightsWhileThePointerIsOverIt)
{
    juce::Component holder;
    holder.setSize (200, 60);
    SourceTile tile (4);
    holder.addAndMakeVisible (tile);
    tile.setBounds (20, 20, 90, 20);

    kit::OnDesktop desk (holder);
    ASSERT_TRUE (desk.ok());
    const auto calm = SlgColours::panel.overlaidWith (SlgColours::cold.withAlpha ((juce::uint8) 0x2e));
    const auto lit = SlgColours::panel.overlaidWith (SlgColours::cold.withAlpha ((juce::uint8) 0x59));

    desk.move ({ 60.0f, 30.0f });
    EXPECT_TRUE (tile.isMouseOver());
    EXPECT_TRUE (kit::near (kit::paintOver (tile, SlgColours::panel).getPixelAt (85, 10), lit));

    desk.move ({ 150.0f, 50.0f });
    EXPECT_FALSE (tile.isMouseOver());
    EXPECT_TRUE (kit::near (kit::paintOver (tile, SlgColours::panel).getPixelAt (85, 10), calm));
}
} // namespace
