#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Palette.h"
#include "PluginProcessor.h"

// Support for the widget, look-and-feel and panel tests: one real processor, mouse
// events that drive a component's handlers directly, and colour probes.
namespace kit
{
// One processor for the test binary (building its wavetable bank is the costly part);
// every test sets the parameters it depends on. It goes before the framework shuts down.
inline std::unique_ptr<SlingrevProcessor>& processorSlot()
{
    static std::unique_ptr<SlingrevProcessor> p;
    return p;
}

inline SlingrevProcessor& processor()
{
    auto& p = processorSlot();
    if (p == nullptr)
        p = std::make_unique<SlingrevProcessor>();
    return *p;
}

struct ProcessorRelease : ::testing::Environment
{
    void TearDown() override { processorSlot().reset(); }
};
inline const bool kProcessorReleaseRegistered = (::testing::AddGlobalTestEnvironment (new ProcessorRelease), true);

// A parameter's plain value; an unknown id reads 0.
inline float raw (SlingrevProcessor& p, const juce::String& id)
{
    const auto* v = p.apvts.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

inline float raw (const juce::String& id) { return raw (processor(), id); }

// Sets a parameter as the host would, in plain units (the attachments follow at once
// on the message thread).
inline void setPlain (const juce::String& id, float plain)
{
    auto* p = processor().apvts.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

// A mouse event at `pos` on `c`, with `clicks` clicks and the given modifiers.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, int clicks = 1,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now,
                             clicks, false);
}

// The component (and its children) painted over an opaque background.
inline juce::Image paintOver (juce::Component& c, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, true);
    return image;
}

// The component painted alone on a transparent image, at least one pixel each way (the
// framework has no empty images).
inline juce::Image paintAlone (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Colours equal within `tol` per channel, alpha included.
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tol = 3)
{
    const int d = juce::jmax (std::abs (actual.getRed() - expected.getRed()),
                              std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()),
                              std::abs (actual.getAlpha() - expected.getAlpha()));
    if (d <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true) << " (off by " << d << ")";
}

// Red, green and blue each within `tol`; alpha is not compared.
inline bool nearRgb (juce::Colour a, juce::Colour b, int tol)
{
    return std::abs (a.getRed() - b.getRed()) <= tol && std::abs (a.getGreen() - b.getGreen()) <= tol
           && std::abs (a.getBlue() - b.getBlue()) <= tol;
}

inline juce::Colour at (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) x, (int) y);
}
} // namespace kit

namespace kit
{
// A component on the desktop (the virtual X server) whose mouse events go through the
// framework's real input path: the peer, the mouse source, double-click detection,
// enter and exit. Positions are in the component's own coordinates.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c) : component (c)
    {
        component.addToDesktop (0);
        component.setVisible (true);
        // Let the window appear, so its place on the screen is known.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    ~OnDesktop()
    {
        juce::ModifierKeys::currentModifiers = {};
        component.removeFromDesktop();
    }

    bool ok() const { return component.getPeer() != nullptr; }

    void move (juce::Point<float> pos) { send (pos, {}); }

    // `count` presses and releases at `pos` in quick succession (2: a double-click).
    void click (juce::Point<float> pos, int count = 1, juce::ModifierKeys extra = {})
    {
        for (int i = 0; i < count; ++i)
        {
            send (pos, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
            send (pos, extra);
        }
    }

private:
    void send (juce::Point<float> pos, juce::ModifierKeys mods)
    {
        // The framework asks the X server where the pointer is, so it moves there too.
        juce::Desktop::setMousePosition (component.localPointToGlobal (pos).roundToInt());
        juce::ModifierKeys::currentModifiers = mods;
        time += 10;
        component.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods,
                                               juce::MouseInputSource::defaultPressure, 0.0f, time);
    }

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace kit
