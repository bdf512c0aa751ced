/*
 * Implements the editor tests' kit: a processor shared across tests and released at gtest
 * teardown, plain-unit parameter reads and host-style writes, component tree walks, clicks and
 * message-loop pumping, real mouse input through a desktop peer, software painting with colour
 * probes, and a repaint recorder. The recorder sits in the root's cached-image slot, so repaint
 * requests land in its sink. flush takes those requests and paints that area. The fixture at the
 * end stops the content's timer, so polls run only through tick and recordedTick.
 */
#include "EditorTestKit.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "ParamIds.h"
#include "widgets/ModKnob.h"

namespace kit
{
namespace
{
std::unique_ptr<SlingrevProcessor>& sharedProcessor()
{
    static std::unique_ptr<SlingrevProcessor> p;
    return p;
}

struct SharedProcessorRelease : ::testing::Environment
{
    void TearDown() override { sharedProcessor().reset(); }
};
// Registering at namespace-scope initialisation hands gtest the environment before any test runs.
// Its TearDown runs after all tests and destroys the shared processor.
const bool kSharedProcessorReleaseRegistered = (::testing::AddGlobalTestEnvironment (new SharedProcessorRelease), true);

juce::Image emptyImage (juce::Component& c, float scale)
{
    // Each side is rounded and held at one pixel or more. For example, a 0-wide component gives a
    // 1-pixel-wide image, and a 100-wide one at scale 0.5 gives 50.
    return juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                        juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true,
                        juce::SoftwareImageType());
}
} // namespace

SlingrevProcessor& processor()
{
    auto& p = sharedProcessor();
    // Built on the first call and reused afterwards, so parameter values set by one test stay for
    // the next.
    if (p == nullptr)
        p = std::make_unique<SlingrevProcessor>();
    return *p;
}

float raw (SlingrevProcessor& p, const juce::String& id)
{
    const auto* v = p.apvts.getRawParameterValue (id);
    // An unknown id gives nullptr, read as 0.
    return v != nullptr ? v->load() : 0.0f;
}

void setPlain (SlingrevProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    // setValueNotifyingHost takes a normalised value, so the plain value goes through the
    // parameter's own range first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

ParameterValues valuesOf (SlingrevProcessor& p)
{
    ParameterValues v;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            v[ranged->paramID] = raw (p, ranged->paramID);
    return v;
}

std::set<juce::String> changedIds (const ParameterValues& a, const ParameterValues& b)
{
    std::set<juce::String> ids;
    for (const auto& [id, value] : a)
        if (b.at (id) != value)
            ids.insert (id);
    return ids;
}

void setModSlot (SlingrevProcessor& p, int n, float src, float dst, float amt)
{
    const auto& m = slg4::pid::mod (n);
    setPlain (p, m.src, src);
    setPlain (p, m.dst, dst);
    setPlain (p, m.amt, amt);
}

void clearModSlots (SlingrevProcessor& p)
{
    // Slots are 1-based, so the loop runs from 1 through kNumModSlots inclusive.
    for (int n = 1; n <= slg4::pid::kNumModSlots; ++n)
        setModSlot (p, n, 0.0f, 0.0f, 0.0f);
}

void expectFollowsBothWays (SlingrevProcessor& p, juce::Slider& slider, const juce::String& id)
{
    SCOPED_TRACE (id);
    const auto range = p.apvts.getParameter (id)->getNormalisableRange();
    // Parameter to slider: after the set, the slider must show the raw value. For a 0 to 10 range
    // the tolerance is 0.01.
    p.setParam (id, range.convertFrom0to1 (0.3f));
    EXPECT_NEAR (slider.getValue(), raw (p, id), 1.0e-3 * (range.end - range.start));
    // Snapping to a legal value means a stepped range cannot quantise the slider's value into
    // something different from v.
    const float v = range.snapToLegalValue (range.convertFrom0to1 (0.7f));
    slider.setValue (v, juce::sendNotificationSync);
    EXPECT_NEAR (raw (p, id), v, 1.0e-3f * (range.end - range.start));
}

void visitAll (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    visit (root);
    for (auto* child : root.getChildren())
        visitAll (*child, visit);
}

juce::Component* find (juce::Component& root, const juce::String& key)
{
    juce::Component* byId = nullptr;
    juce::Component* byName = nullptr;
    visitAll (root,
              [&] (juce::Component& c)
              {
                  if (byId == nullptr && c.getComponentID() == key)
                      byId = &c;
                  if (byName == nullptr && c.getName() == key)
                      byName = &c;
              });
    return byId != nullptr ? byId : byName;
}

ModKnob* modKnob (juce::Component& root, int dst)
{
    for (auto* knob : all<ModKnob> (root))
        if (knob->dst == dst)
            return knob;
    return nullptr;
}

juce::String describe (const juce::Component& c)
{
    if (c.getComponentID().isNotEmpty())
        return c.getComponentID();
    if (c.getName().isNotEmpty())
        return c.getName();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free releases it. On failure the
    // mangled name is used, and name is null.
    char* name = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
    const juce::String readable (status == 0 && name != nullptr ? name : typeid (c).name());
    std::free (name);
    return readable;
}

juce::Rectangle<int> boundsIn (const juce::Component& root, const juce::Component& c)
{
    // getLocalArea converts c's local bounds from c's space into root's.
    return root.getLocalArea (&c, c.getLocalBounds());
}

int toggledIndex (const juce::OwnedArray<juce::TextButton>& buttons)
{
    int count = 0, which = -1;
    for (int j = 0; j < buttons.size(); ++j)
        if (buttons[j]->getToggleState())
        {
            ++count;
            which = j;
        }
    // Exactly one lit button gives its index. None lit gives -1, and two lit give -3.
    return count == 1 ? which : -1 - count;
}

void click (juce::Button& button)
{
    // triggerClick posts the click; the message loop delivers it like a real one.
    button.triggerClick();
    pump (5);
}

void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

void switchLanguage (SlingrevEditor& editor)
{
    editor.languageButton.triggerClick();
    // Sixty milliseconds lets the posted rebuild run before the test inspects the editor.
    pump (60);
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, int clicks, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    // c is both the event and the originating component, and the event time doubles as the
    // mouse-down time.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now,
                             clicks, false);
}

OnDesktop::OnDesktop (juce::Component& c)
    : component (c)
{
    component.addToDesktop (0);
    component.setVisible (true);
    // Let the window appear, so its place on the screen is known.
    pump (30);
}

OnDesktop::~OnDesktop()
{
    // currentModifiers is global, so clearing it keeps a pressed button from reaching the next
    // test.
    juce::ModifierKeys::currentModifiers = {};
    component.removeFromDesktop();
}

void OnDesktop::click (juce::Point<float> pos, int count, juce::ModifierKeys extra)
{
    for (int i = 0; i < count; ++i)
    {
        // Each click is a press carrying the left-button flag, then a release with only the extra
        // modifiers.
        send (pos, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
        send (pos, extra);
    }
}

void OnDesktop::send (juce::Point<float> pos, juce::ModifierKeys mods)
{
    // The framework asks the X server where the pointer is, so it moves there too.
    juce::Desktop::setMousePosition (component.localPointToGlobal (pos).roundToInt());
    juce::ModifierKeys::currentModifiers = mods;
    // Timestamps advance 10 ms per event, so a press and its release are 10 ms apart and
    // consecutive presses 20 ms apart.
    time += 10;
    // The component needs a peer, which ok() reports.
    component.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods,
                                           juce::MouseInputSource::defaultPressure, 0.0f, time);
}

juce::Image paint (juce::Component& c, float scale)
{
    auto image = emptyImage (c, scale);
    juce::Graphics g (image);
    // The scale transform lets the component's own coordinates fill the enlarged image.
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

juce::Image paintOver (juce::Component& c, juce::Colour background)
{
    auto image = emptyImage (c, 1.0f);
    juce::Graphics g (image);
    // Filling first lets translucent parts of the component blend over the opaque background.
    g.fillAll (background);
    c.paintEntireComponent (g, true);
    return image;
}

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    // d is the largest single-channel difference. For example, channels off by 1, 2, 0 and 3 give
    // d = 3, which passes.
    const int d = juce::jmax (
        std::abs (actual.getRed() - expected.getRed()), std::abs (actual.getGreen() - expected.getGreen()),
        std::abs (actual.getBlue() - expected.getBlue()), std::abs (actual.getAlpha() - expected.getAlpha()));
    if (d <= kColourTolerance)
        return ::testing::AssertionSuccess() << "colour " << actual.toDisplayString (true) << " is "
                                             << expected.toDisplayString (true) << " (off by " << d << ")";
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true) << " (off by " << d << ")";
}

void expectOnlyShownLit (const juce::Image& image, const juce::Component& root,
                         const juce::OwnedArray<juce::TextButton>& buttons, int shown)
{
    const juce::Colour sodium { 0xffff8a1f }, raised { 0xff232527 };
    for (int j = 0; j < buttons.size(); ++j)
    {
        const auto b = boundsIn (root, *buttons[j]);
        // Each button is probed 4 px right and 5 px down from its top-left corner, in root
        // coordinates.
        EXPECT_TRUE (near (image.getPixelAt (b.getX() + 4, b.getY() + 5), j == shown ? sodium : raised)) << j;
    }
}

struct RepaintRecorder::Sink : juce::CachedComponentImage
{
    explicit Sink (juce::Component& r)
        : root (r)
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A whole-root invalidation is recorded as the root's full local bounds.
        areas.add (root.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& a) override
    {
        // Requests are kept exactly as given, unmerged, so tests can see each one.
        areas.addWithoutMerging (a);
        return false;
    }
    void releaseResources() override {}

    juce::Component& root;
    juce::RectangleList<int> areas;
};

RepaintRecorder::RepaintRecorder (juce::Component& r)
    : root (r)
{
    root.setVisible (true);
    // setCachedComponentImage gives the sink to root. The raw pointer stays usable until the
    // destructor replaces the image with nullptr.
    auto owned = std::make_unique<Sink> (root);
    sink = owned.get();
    root.setCachedComponentImage (owned.release());
    take(); // installing the recorder repaints the root
}

RepaintRecorder::~RepaintRecorder() { root.setCachedComponentImage (nullptr); }

juce::RectangleList<int> RepaintRecorder::take()
{
    // Copy then clear, so each call returns only what arrived since the previous call.
    auto r = sink->areas;
    sink->areas.clear();
    return r;
}

juce::RectangleList<int> RepaintRecorder::flush()
{
    auto r = take();
    if (! r.isEmpty())
    {
        // The root paints itself here rather than through its cached image (which only a
        // parent's painting consults).
        auto image = emptyImage (root, 1.0f);
        juce::Graphics g (image);
        // The clip limits painting to the requested area, as a window repainting dirty regions
        // would.
        g.reduceClipRegion (r);
        root.paintEntireComponent (g, true);
    }
    return r;
}

int RepaintRecorder::area (const juce::RectangleList<int>& list)
{
    juce::RectangleList<int> merged;
    for (const auto& r : list)
        merged.add (r); // add merges overlaps, so no pixel counts twice
    int total = 0;
    for (const auto& r : merged)
        total += r.getWidth() * r.getHeight();
    return total;
}

::testing::AssertionResult within (const juce::RectangleList<int>& painted, juce::Rectangle<int> area)
{
    if (painted.isEmpty())
        return ::testing::AssertionFailure() << "nothing was repainted";
    // Only the bounding box is checked. Two small rectangles in opposite corners of area pass, and
    // so does their whole span.
    const auto b = painted.getBounds();
    if (area.contains (b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "repainted " << b.toString() << ", outside " << area.toString();
}

juce::RectangleList<int> recordedTick (EditorFixture& f, RepaintRecorder& recorder)
{
    // Flushing first clears and paints anything pending, so the second flush holds only what the
    // tick requested.
    recorder.flush();
    f.tick();
    return recorder.flush();
}

void settle (EditorFixture& f, RepaintRecorder& recorder)
{
    // Each pass is a flushed tick, so a view that catches up over several polls has painted them
    // all.
    for (int i = 0; i < 3; ++i)
        recordedTick (f, recorder);
}
} // namespace kit

EditorFixture::EditorFixture()
    : owned (std::make_unique<SlingrevProcessor>()),
      processor (*owned),
      content (processor)
{
    content.stopTimer(); // the tests run the poll themselves
}

EditorFixture::~EditorFixture() = default;

void EditorFixture::click (const juce::String& key)
{
    auto* button = find<juce::Button> (key);
    ASSERT_NE (button, nullptr) << "no button " << key;
    // kit::click posts the click and pumps the loop so it is delivered.
    kit::click (*button);
}
