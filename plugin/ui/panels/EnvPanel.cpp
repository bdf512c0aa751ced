#include "panels/EnvPanel.h"

#include <algorithm>

#include "Design.h"
#include "Palette.h"
#include "ParamIds.h"
#include "PluginProcessor.h"
#include "panels/SelectButtons.h"

// Binds "env<n>A", "D", "S", "R" of the envelope shown, and "mono" and "glide"; the
// curve is views/EnvView.
namespace
{
using design::sv;
using design::takeLeft;
using design::takeTop;

// Every position of the panel, in design units relative to the panel.
constexpr int kSelectX = 60, kSelectStep = 60, kSelectY = 7, kSelectW = 56, kSelectH = 22;
constexpr int kAreaTop = 36;
constexpr int kViewH = 66, kGap = 6, kKnobRowH = 82, kKnobCount = 4;
constexpr int kToggleRowH = 22, kMonoW = 80, kMonoGap = 8, kGlideW = 180;
constexpr int kGlideLabelW = 40;
} // namespace

EnvPanel::EnvPanel (SlingrevProcessor& p)
    : Panel (p, "ENV"),
      attackKnob (processor, ModKnob::kNoDst),
      decayKnob (processor, ModKnob::kNoDst),
      sustainKnob (processor, ModKnob::kNoDst),
      releaseKnob (processor, ModKnob::kNoDst),
      envView (processor, 0)
{
    static_assert (slg4::pid::kNumEnvelopes == 3, "one caption per envelope");
    selectbuttons::add (*this, envButtons, { sv ("Volym"), sv ("Env 2"), sv ("Env 3") }, kRadioGroup, "envSelect",
                        [this] (int j) { select (j); });

    for (juce::Component* child :
         { (juce::Component*) &attackKnob, (juce::Component*) &decayKnob, (juce::Component*) &sustainKnob,
           (juce::Component*) &releaseKnob, (juce::Component*) &envView, (juce::Component*) &monoButton })
        addAndMakeVisible (child);

    auto& apvts = processor->apvts;
    monoButton.setButtonText (sv ("Mono"));
    monoAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, slg4::pid::mono, monoButton);

    addAndMakeVisible (glideBar);
    glideBar.labelWidth = kGlideLabelW;
    glideBar.attach (apvts, slg4::pid::glide, sv ("Glid"));

    select (0);
}

EnvPanel::~EnvPanel() = default;

void EnvPanel::select (int i)
{
    envIndex = std::clamp (i, 0, slg4::pid::kNumEnvelopes - 1);
    selectbuttons::show (envButtons, envIndex);

    // The amplitude envelope is concrete, the other two cold, as in their view.
    const juce::Colour colour = envIndex == 0 ? SlgColours::concrete : SlgColours::cold;
    auto& apvts = processor->apvts;
    const auto& ids = slg4::pid::env (envIndex + 1);
    attackKnob.attach (apvts, ids.A, "Attack");
    decayKnob.attach (apvts, ids.D, "Decay");
    sustainKnob.attach (apvts, ids.S, "Sustain");
    releaseKnob.attach (apvts, ids.R, "Release");

    for (auto* k : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob })
    {
        k->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        k->slider.onValueChange = [this, k]
        {
            k->repaint();
            envView.update (true);
        };
    }

    envView.index = envIndex;
    envView.update (true);
}

void EnvPanel::resized()
{
    selectbuttons::place (envButtons, kSelectX, kSelectStep, kSelectY, kSelectW, kSelectH);

    auto area = workArea (kAreaTop);
    envView.setBounds (takeTop (area, kViewH));

    takeTop (area, kGap);
    auto knobs = takeTop (area, kKnobRowH);
    const int kw = knobs.getWidth() / kKnobCount;
    for (auto* k : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob })
        k->setBounds (takeLeft (knobs, kw));

    takeTop (area, kGap);
    auto toggles = takeTop (area, kToggleRowH);
    monoButton.setBounds (takeLeft (toggles, kMonoW));
    takeLeft (toggles, kMonoGap);
    glideBar.setBounds (takeLeft (toggles, kGlideW));
}

void EnvPanel::refresh()
{
    // Repaints only when the shown envelope's values changed (from a factory sound,
    // a die or the host); the knobs repaint it themselves as they turn.
    envView.update();
}
