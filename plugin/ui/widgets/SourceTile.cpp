/*
 * A draggable source tile. mouseDrag captures the tile's own paint as the drag image and starts a
 * drag described by sourcedrag::describe. paint and nameCaption draw its coloured face, dot and
 * name.
 */
#include "SourceTile.h"

#include "Design.h"
#include "FontOptions.h"
#include "Language.h"
#include "Names.h"
#include "Palette.h"
#include "SourceDrag.h"

SourceTile::SourceTile (int sourceIndex)
    : index (sourceIndex)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTooltip (design::sv ("Dra till en ratt f\xc3\xb6r att modulera den"));
}

SourceTile::~SourceTile() = default;

void SourceTile::mouseDrag (const juce::MouseEvent&)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // No drag starts without a container or while one is already under way.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // The image is at least 1 by 1, so a zero-sized tile still gives a valid image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    {
        juce::Graphics g (image);
        paint (g);
    }
    container->startDragging (sourcedrag::describe (index), this, juce::ScaledImage (image, 1.0), false);
}

// The face's alpha shows the pointer over the tile, so entering and leaving repaint.
void SourceTile::mouseEnter (const juce::MouseEvent&) { repaint(); }
void SourceTile::mouseExit (const juce::MouseEvent&) { repaint(); }

Caption SourceTile::nameCaption()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0);
    const float h = (float) juce::jmax (getHeight() - 1, 0);
    // The text starts at 13.5, right of the dot that spans 5.5..10.5, and ends 2 units short of
    // the face's right edge.
    const float textW = juce::jmax (juce::jmax (w + 0.5f - 13.5f, 0.0f) - 2.0f, 0.0f);
    // Names, like the colours in paint, are looked up one past the engine index.
    return Caption::fitted (sprak::tr (slg4::srcNames()[index + 1]), juce::FontOptions (10.5f, juce::Font::bold),
                            { 13.5f, 0.5f, textW, h }, juce::Justification::centredLeft);
}

std::vector<Caption> SourceTile::captions() { return { nameCaption() }; }

void SourceTile::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (getWidth() - 1, 0);
    const float h = (float) juce::jmax (getHeight() - 1, 0);
    const auto c = SlgColours::sourceColour (index + 1);
    const auto face = juce::Rectangle<float> (0.5f, 0.5f, w, h);

    // The face brightens from alpha 0x2e to 0x59 under the pointer.
    g.setColour (c.withAlpha ((juce::uint8) (isMouseOver() ? 0x59 : 0x2e)));
    g.fillRoundedRectangle (face, 3.0f);
    g.setColour (c);
    g.drawRoundedRectangle (face, 3.0f, 1.0f);
    g.fillEllipse (5.5f, 0.5f * h + 0.5f - 2.5f, 5.0f, 5.0f);

    g.setColour (SlgColours::text);
    nameCaption().draw (g);
}
