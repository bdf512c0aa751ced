#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LanguageTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

class ModKnob;

// The editor tests' kit: a fixture with a real processor and a content, one processor
// shared by the components tested alone, ways to find, drive and paint components,
// colour probes, and a recorder of what a window would be asked to repaint.
namespace kit
{
// ---- Processors and parameters

// One processor for the components tested alone (building its wavetable bank is the
// costly part); every test sets the parameters it depends on. It goes before the
// framework shuts down.
SlingrevProcessor& processor();

// A parameter's plain value; an unknown id reads 0.
float raw (SlingrevProcessor& p, const juce::String& id);
inline float raw (const juce::String& id) { return raw (processor(), id); }

// Sets a parameter as the host would, in plain units (the attachments follow at once on
// the message thread). Fails the test when there is no such parameter.
void setPlain (SlingrevProcessor& p, const juce::String& id, float plain);
inline void setPlain (const juce::String& id, float plain) { setPlain (processor(), id, plain); }

// Every parameter's plain value by id, and the ids whose values differ between two such
// readings.
using ParameterValues = std::map<juce::String, float>;
ParameterValues valuesOf (SlingrevProcessor& p);
std::set<juce::String> changedIds (const ParameterValues& a, const ParameterValues& b);

// Modulation slot n (1-based) set to source choice `src`, destination `dst` and amount
// `amt`, through setPlain; clearModSlots sets every slot to 0, 0, 0.
void setModSlot (SlingrevProcessor& p, int n, float src, float dst, float amt);
void clearModSlots (SlingrevProcessor& p);

// The slider follows its parameter `id` set from elsewhere, and the parameter follows the
// slider, at 30 % and 70 % of the range, within a thousandth of the range.
void expectFollowsBothWays (SlingrevProcessor& p, juce::Slider& slider, const juce::String& id);

// ---- Finding components

// Calls `visit` for `root` and every component below it, depth first, in child order.
void visitAll (juce::Component& root, const std::function<void (juce::Component&)>& visit);

// Every component of type T below `root` (depth first, in child order).
template <typename T>
juce::Array<T*> all (juce::Component& root)
{
    juce::Array<T*> found;
    visitAll (root,
              [&found] (juce::Component& c)
              {
                  if (auto* t = dynamic_cast<T*> (&c))
                      found.add (t);
              });
    return found;
}

// The first component below `root` (depth first, `root` included) whose component id or,
// failing that, name equals `key`; nullptr when there is none.
juce::Component* find (juce::Component& root, const juce::String& key);

// The first modulation-target knob of destination `dst` below `root` (depth first);
// nullptr when there is none.
ModKnob* modKnob (juce::Component& root, int dst);

// The component's id, or failing that its name, or failing that its class, for messages.
juce::String describe (const juce::Component& c);

// The bounds of `c` in the coordinates of `root`.
juce::Rectangle<int> boundsIn (const juce::Component& root, const juce::Component& c);

// The lit button of a row of select buttons; -1 - (how many are lit) unless exactly one is.
int toggledIndex (const juce::OwnedArray<juce::TextButton>& buttons);

// A rectangle in design units, for the layout tables the tests type from the design.
struct Box
{
    int x, y, w, h;
    juce::Rectangle<int> rect() const { return { x, y, w, h }; }
};

// ---- Driving components

// Clicks `button` as the user does: its onClick runs, a toggling button toggles.
void click (juce::Button& button);

// Picks item `id` of a combo box and lets its onChange run.
void choose (juce::ComboBox& box, int id);

// Runs the message loop for `ms` milliseconds (posted calls, async updates).
void pump (int ms = 20);

// Clicks an editor's language button and lets the rebuild it posts run.
void switchLanguage (SlingrevEditor& editor);

// A mouse event at `pos` on `c`, with `clicks` clicks and the given modifiers.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, int clicks = 1,
                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

// A component on the desktop (the virtual X server) whose mouse events go through the
// framework's real input path: the peer, the mouse source, double-click detection,
// enter and exit. Positions are in the component's own coordinates.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c);
    ~OnDesktop();

    bool ok() const { return component.getPeer() != nullptr; }

    void move (juce::Point<float> pos) { send (pos, {}); }

    // `count` presses and releases at `pos` in quick succession (2: a double-click).
    void click (juce::Point<float> pos, int count = 1, juce::ModifierKeys extra = {});

private:
    void send (juce::Point<float> pos, juce::ModifierKeys mods);

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// ---- Painting and colours

// The component (and its children) painted alone on a transparent software image, at
// `scale` times its size and at least one pixel each way (the framework has no empty
// images). Painted large, glyph cores take the text's colour.
juce::Image paint (juce::Component& c, float scale = 1.0f);

// The component (and its children) painted over an opaque background.
juce::Image paintOver (juce::Component& c, juce::Colour background);

// A colour probe accepts a pixel whose red, green, blue and alpha each lie within this
// of the expected colour. It covers the renderer's rounding where colours blend (2 at
// most) and stays under half the 9 steps between the closest palette colours (ground,
// panel, raised, line and line2 follow each other 9 to 11 apart), so a probe never
// accepts a neighbouring palette colour, nor a blend halfway between two.
constexpr int kColourTolerance = 3;

// The colour probe: `actual` is `expected` within kColourTolerance.
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected);

// In `image`, painted from `root`: select button `shown` lit in sodium, every other one
// raised; probed 4 x 5 units inside each button, away from its text.
void expectOnlyShownLit (const juce::Image& image, const juce::Component& root,
                         const juce::OwnedArray<juce::TextButton>& buttons, int shown);

// ---- Repaints

// Records every repaint request that reaches `root` from itself or any component inside
// it, in root's coordinates, without a window: a component's repaint climbs to its
// top-most visible parent, which hands it to its cached image. The recorder is that
// cached image and keeps the request; flush() then paints the requested area, as a
// window would, so views that judge what is stale by what they last painted see it.
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& root);
    ~RepaintRecorder();

    // The area asked for since the last call, painted now.
    juce::RectangleList<int> flush();

    // The number of pixels in `list`, each counted once.
    static int area (const juce::RectangleList<int>& list);

private:
    struct Sink;

    juce::RectangleList<int> take();

    juce::Component& root;
    Sink* sink = nullptr;
};

// Something was repainted, and all of it inside `area`.
::testing::AssertionResult within (const juce::RectangleList<int>& painted, juce::Rectangle<int> area);
} // namespace kit

// A real processor and a content at its design size (1280 x 820), without a window.
// The content's poll timer is stopped: tests run the poll themselves with tick().
struct EditorFixture
{
    EditorFixture();
    ~EditorFixture();

    // The first component of the content (depth first, the content included) whose
    // component id or, failing that, name equals `key`; nullptr when there is none.
    juce::Component* find (const juce::String& key) { return kit::find (content, key); }
    template <typename T>
    T* find (const juce::String& key)
    {
        return dynamic_cast<T*> (find (key));
    }

    // Clicks the button found by `key` (see kit::click). Fails the test when there is no
    // such button.
    void click (const juce::String& key);

    // One poll tick, as the timer would run it.
    void tick() { content.timerCallback(); }

    // The content painted into a software image at its design size.
    juce::Image paint() { return kit::paint (content); }

    LanguageScope language;
    std::unique_ptr<SlingrevProcessor> owned;
    SlingrevProcessor& processor;
    SlingrevContent content;
};

namespace kit
{
// One poll tick of the fixture's content: what it asked to repaint, painted afterwards
// as a window would paint it.
juce::RectangleList<int> recordedTick (EditorFixture& f, RepaintRecorder& recorder);

// Ticks until the poll has nothing left to catch up on.
void settle (EditorFixture& f, RepaintRecorder& recorder);
} // namespace kit
