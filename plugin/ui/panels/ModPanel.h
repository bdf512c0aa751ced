#pragma once

#include <array>
#include <atomic>
#include <climits>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParamIds.h"
#include "RawValue.h"
#include "panels/Panel.h"
#include "widgets/SourceTile.h"

class SlingrevProcessor;

// "MOD-MATRIS": the eighteen modulation sources as draggable tiles and the sixteen
// slots as rows of source box, destination box and amount bar ("m<n>Src", "Dst",
// "Amt"), and "Rensa", which takes every slot's source away. refresh() colours each
// amount bar by its slot's source and dims the rows without a source.
class ModPanel : public Panel
{
public:
    explicit ModPanel (SlingrevProcessor& processor);
    ~ModPanel() override;

    void resized() override;
    void refresh() override;

    // "Rensa": every slot's source to none (destinations and amounts stay), as one change
    // of the sound that undo takes back.
    void clearAll();

    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    juce::OwnedArray<SourceTile> tiles;
    juce::OwnedArray<juce::ComboBox> srcBoxes, dstBoxes;
    juce::OwnedArray<ComboBoxAttachment> srcAttachments, dstAttachments;
    juce::OwnedArray<juce::Slider> amountBars;
    juce::OwnedArray<SliderAttachment> amountAttachments;
    juce::TextButton clearButton;

    // Opacity of a slot's destination and amount while it has no source.
    static constexpr float kDimmedAlpha = 115.0f / 255.0f;
    static constexpr juce::uint8 kTrackAlpha = 0x8c;

private:
    // Each slot's source value, found once; and the source whose colour and opacity the
    // slot's row shows, so that a quiet tick touches no component.
    std::array<RawValue, slg4::pid::kNumModSlots> srcValues;
    std::array<int, slg4::pid::kNumModSlots> shownSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModPanel)
};
