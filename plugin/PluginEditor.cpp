// The editor window: start size, limits, fixed aspect, the scale transform over the
// content and the language button, the player's chosen scale (uiScale) and the rebuild
// on a language switch. The content itself lives in PluginEditorContent.cpp.
#include "PluginEditor.h"

#include "Design.h"
#include "Language.h"
#include "Palette.h"

namespace
{
using design::Box;

// The language button over the title's lower right corner, in design units.
constexpr Box kLanguageButton { 162, 59, 38, 14 };
constexpr float kMinScale = 0.55f;
constexpr float kMaxScale = 1.0f;
constexpr int kDisplayMarginW = 80;
constexpr int kDisplayMarginH = 150;
} // namespace

SlingrevEditor::SlingrevEditor (SlingrevProcessor& p)
    : SlingrevEditor (p, primaryUserArea())
{
}

SlingrevEditor::SlingrevEditor (SlingrevProcessor& p, std::optional<juce::Rectangle<int>> userArea)
    : juce::AudioProcessorEditor (p),
      processor (p),
      largestScale (fittingScale (userArea))
{
    sprak::laddaSprak();
    byggPanel();
    languageButton.setComponentID ("languageButton");
    languageButton.accent = SlgColours::sodium;
    languageButton.onClick = sprak::klickHandlare (*this);
    addAndMakeVisible (languageButton);

    // The start size is the stored choice as far as this display allows, not a new choice.
    const juce::ScopedValueSetter<bool> itself (sizingItself, true);
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, juce::roundToInt ((float) SlingrevContent::kDesignWidth * largestScale),
                     juce::roundToInt ((float) SlingrevContent::kDesignHeight * largestScale));
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (kAspect);
    showStoredChoice();
}

SlingrevEditor::~SlingrevEditor()
{
    // The content goes while the language button and the editor are still whole.
    content.reset();
}

float SlingrevEditor::fittingScale (std::optional<juce::Rectangle<int>> userArea)
{
    if (! userArea.has_value())
        return kMaxScale;
    // The margins leave room for the title bar and the frame around the editor.
    const float byWidth = (float) (userArea->getWidth() - kDisplayMarginW) / (float) SlingrevContent::kDesignWidth;
    const float byHeight = (float) (userArea->getHeight() - kDisplayMarginH) / (float) SlingrevContent::kDesignHeight;
    const float s = std::min ({ kMaxScale, byWidth, byHeight });
    return s < kMinScale ? kMinScale : s;
}

float SlingrevEditor::startScale (float storedScale, std::optional<juce::Rectangle<int>> userArea)
{
    return scaleShownFor (storedScale, fittingScale (userArea));
}

float SlingrevEditor::scaleShownFor (float storedScale, float largest)
{
    return storedScale > 0.0f ? std::min (storedScale, largest) : largest;
}

float SlingrevEditor::shownScale() const { return scaleShownFor (processor.uiScale, largestScale); }

void SlingrevEditor::chooseScale (float scale)
{
    processor.uiScale = scale;
    showStoredChoice();
}

void SlingrevEditor::followStoredScale()
{
    if (processor.uiScale != choiceShown)
        showStoredChoice();
}

void SlingrevEditor::showStoredChoice()
{
    const juce::ScopedValueSetter<bool> itself (sizingItself, true);
    choiceShown = processor.uiScale;
    const float s = shownScale();
    setSize (juce::roundToInt ((float) SlingrevContent::kDesignWidth * s),
             juce::roundToInt ((float) SlingrevContent::kDesignHeight * s));
}

std::optional<juce::Rectangle<int>> SlingrevEditor::primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}

void SlingrevEditor::resized()
{
    if (content == nullptr)
        return;
    scaleContent();
    // Not the editor's own sizing: the resize corner or the window's frame, the player's choice.
    if (! sizingItself)
    {
        processor.uiScale = (float) getWidth() / (float) SlingrevContent::kDesignWidth;
        choiceShown = processor.uiScale;
    }
}

void SlingrevEditor::scaleContent()
{
    if (content == nullptr || getWidth() <= 0)
        return;
    const auto transform = juce::AffineTransform::scale ((float) getWidth() / (float) SlingrevContent::kDesignWidth);
    content->setTransform (transform);
    languageButton.setTransform (transform);
    languageButton.setBounds (kLanguageButton);
}

void SlingrevEditor::byggPanel()
{
    // The new content shows what the player was looking at in the old one.
    const auto shown = content != nullptr ? content->shown() : SlingrevContent::Shown {};
    // Two contents never exist at once.
    auto old = std::move (content);
    old.reset();

    content = std::make_unique<SlingrevContent> (processor);
    content->show (shown);
    sprak::oversattAllt (*content);
    addAndMakeVisible (*content);
    content->setBounds (0, 0, SlingrevContent::kDesignWidth, SlingrevContent::kDesignHeight);
    languageButton.toFront (false);
    languageButton.repaint();
    scaleContent();
    content->refreshButtons();
}

juce::AudioProcessorEditor* SlingrevProcessor::createEditor() { return new SlingrevEditor (*this); }
