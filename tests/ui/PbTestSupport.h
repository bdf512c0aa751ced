#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorFixture.h"
#include "KitTestSupport.h"
#include "PluginProcessor.h"

// Support for the rhythm, LFO, modulation and envelope panel tests.
namespace pbtest
{
using kit::raw;

// A rectangle in design units, for the layout tables typed from the design.
struct Box
{
    int x, y, w, h;
    juce::Rectangle<int> rect() const { return { x, y, w, h }; }
};

inline bool near (juce::Colour a, juce::Colour b, int tol = 6) { return kit::nearRgb (a, b, tol); }

// The lit button of a row of select buttons; -1 - (how many are lit) unless exactly one is.
inline int toggledIndex (const juce::OwnedArray<juce::TextButton>& buttons)
{
    int count = 0, which = -1;
    for (int j = 0; j < buttons.size(); ++j)
        if (buttons[j]->getToggleState())
        {
            ++count;
            which = j;
        }
    return count == 1 ? which : -1 - count;
}

// Records every repaint request that reaches `root` from itself or any component
// inside it, in root's coordinates, without a window: a component's repaint climbs to
// its top-most visible parent, which hands it to its cached image. The recorder is that
// cached image and swallows the request.
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& r) : root (r)
    {
        root.setVisible (true);
        auto sink = std::make_unique<Sink>();
        sinkPtr = sink.get();
        root.setCachedComponentImage (sink.release());
        take(); // installing the recorder repaints the root
    }

    ~RepaintRecorder() { root.setCachedComponentImage (nullptr); }

    juce::RectangleList<int> take()
    {
        auto r = sinkPtr->areas;
        sinkPtr->areas.clear();
        return r;
    }

    static int area (const juce::RectangleList<int>& list)
    {
        juce::RectangleList<int> merged;
        for (const auto& r : list)
            merged.add (r); // add merges overlaps, so no pixel counts twice
        int total = 0;
        for (const auto& r : merged)
            total += r.getWidth() * r.getHeight();
        return total;
    }

private:
    struct Sink : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { areas.add (juce::Rectangle<int> (0, 0, 1 << 20, 1 << 20)); return false; }
        bool invalidate (const juce::Rectangle<int>& a) override { areas.addWithoutMerging (a); return false; }
        void releaseResources() override {}
        juce::RectangleList<int> areas;
    };

    juce::Component& root;
    Sink* sinkPtr = nullptr;
};

// One poll tick of the content: what it asked to repaint. The content is painted
// afterwards, as a window would paint it, since some views judge what is stale by what
// they last painted.
inline juce::RectangleList<int> recordedTick (EditorFixture& f, RepaintRecorder& recorder)
{
    recorder.take();
    f.tick();
    auto r = recorder.take();
    f.paint();
    recorder.take();
    return r;
}

// Ticks and paints until the poll has nothing left to catch up on.
inline void settle (EditorFixture& f, RepaintRecorder& recorder)
{
    for (int i = 0; i < 3; ++i)
        recordedTick (f, recorder);
}

// The bounds of `c` in the coordinates of `root`.
inline juce::Rectangle<int> boundsIn (const juce::Component& root, const juce::Component& c)
{
    return root.getLocalArea (&c, c.getLocalBounds());
}

// In `image`, painted from `root`: select button `shown` lit in sodium, every other one
// raised; probed 4 x 5 units inside each button, away from its text.
inline void expectOnlyShownLit (const juce::Image& image, const juce::Component& root,
                                const juce::OwnedArray<juce::TextButton>& buttons, int shown)
{
    const juce::Colour sodium { 0xffff8a1f }, raised { 0xff232527 };
    for (int j = 0; j < buttons.size(); ++j)
    {
        const auto b = boundsIn (root, *buttons[j]);
        EXPECT_TRUE (near (image.getPixelAt (b.getX() + 4, b.getY() + 5), j == shown ? sodium : raised, 8)) << j;
    }
}
} // namespace pbtest
