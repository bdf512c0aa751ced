#pragma once

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <memory>

// Support for the oscillator, filter and effects panel tests: a real processor with a
// content at 1280 x 820, colour probes, and a watcher of the area a window repaints.
namespace patest
{
// The processor the kit tests share, and its reader.
using kit::processor;
using kit::raw;

inline void set (const juce::String& id, float v) { processor().setParam (id, v); }

// The slider follows its parameter `id` set from elsewhere, and the parameter follows the
// slider, at 30 % and 70 % of the range, within a thousandth of the range.
inline void expectFollowsBothWays (juce::Slider& slider, const juce::String& id)
{
    SCOPED_TRACE (id);
    const auto range = processor().apvts.getParameter (id)->getNormalisableRange();
    set (id, range.convertFrom0to1 (0.3f));
    EXPECT_NEAR (slider.getValue(), raw (id), 1.0e-3 * (range.end - range.start));
    const float v = range.snapToLegalValue (range.convertFrom0to1 (0.7f));
    slider.setValue (v, juce::sendNotificationSync);
    EXPECT_NEAR (raw (id), v, 1.0e-3f * (range.end - range.start));
}

struct Content
{
    Content()
    {
        content = std::make_unique<SlingrevContent> (processor());
        content->stopTimer(); // tests call the poll or refresh themselves
    }
    std::unique_ptr<SlingrevContent> content;
    SlingrevContent* operator->() const { return content.get(); }
};

inline bool near (juce::Colour a, juce::Colour b, int tol = 24) { return kit::nearRgb (a, b, tol); }

inline juce::Image snapshot (SlingrevContent& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Records what the content asks its window to repaint. The content lies in a host
// component on the desktop whose window is a stand-in that keeps every repaint request
// instead of drawing; flush() then paints the requested area into an image, as a window
// would, so views record what they drew. No X server timing is involved.
class RepaintWatch
{
public:
    explicit RepaintWatch (SlingrevContent& c) : content (c), host (requested)
    {
        host.setSize (content.getWidth(), content.getHeight());
        host.addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
        host.addToDesktop (0);
        host.setVisible (true);
        flush();
    }

    ~RepaintWatch()
    {
        host.removeFromDesktop();
        host.removeChildComponent (&content);
    }

    // The area asked for since the last call, painted now.
    juce::RectangleList<int> flush()
    {
        auto r = requested;
        requested.clear();
        if (! r.isEmpty())
        {
            juce::Image img (juce::Image::ARGB, host.getWidth(), host.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (img);
            g.reduceClipRegion (r);
            host.paintEntireComponent (g, true);
        }
        return r;
    }

private:
    class RecordingPeer : public juce::ComponentPeer
    {
    public:
        RecordingPeer (juce::Component& c, int flags, juce::RectangleList<int>& s) : ComponentPeer (c, flags), sink (s) {}

        void repaint (const juce::Rectangle<int>& area) override { sink.addWithoutMerging (area); }
        void performAnyPendingRepaintsNow() override {}

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        using ComponentPeer::localToGlobal;
        using ComponentPeer::globalToLocal;
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        juce::RectangleList<int>& sink;
        juce::Rectangle<int> bounds;
    };

    struct Host : juce::Component
    {
        explicit Host (juce::RectangleList<int>& s) : sink (s) {}
        juce::ComponentPeer* createNewPeer (int flags, void*) override { return new RecordingPeer (*this, flags, sink); }
        juce::RectangleList<int>& sink;
    };

    SlingrevContent& content;
    juce::RectangleList<int> requested;
    Host host;
};

inline ::testing::AssertionResult within (const juce::RectangleList<int>& painted, juce::Rectangle<int> area)
{
    if (painted.isEmpty())
        return ::testing::AssertionFailure() << "nothing was repainted";
    const auto b = painted.getBounds();
    if (area.contains (b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "repainted " << b.toString() << ", outside " << area.toString();
}
} // namespace patest
