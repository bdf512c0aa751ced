#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/Panel.h"
#include "views/EnvView.h"
#include "widgets/BarField.h"
#include "widgets/ModKnob.h"

class SlingrevProcessor;

// "ENV": one of the three envelopes at a time, chosen by "Volym", "Env 2", "Env 3":
// attack, decay, sustain and release knobs re-bound to "env<n>..." and the envelope's
// curve; beside them "Mono" and the glide bar, bound for the panel's whole life.
// No panel die.
class EnvPanel : public Panel
{
public:
    explicit EnvPanel (SlingrevProcessor& processor);
    ~EnvPanel() override;

    void resized() override;
    void refresh() override;
    int shownIndex() const override { return envIndex; }

    // Shows envelope i (0..2): re-binds the knobs, colours them and points the view.
    void select (int i);

    juce::OwnedArray<juce::TextButton> envButtons;
    int envIndex = 0;
    ModKnob attackKnob, decayKnob, sustainKnob, releaseKnob;
    BarField glideBar;
    EnvView envView;
    juce::ToggleButton monoButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monoAttachment;

    static constexpr int kRadioGroup = 78;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvPanel)
};
