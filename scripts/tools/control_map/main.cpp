// Prints where the window's named controls lie: one line "id x y w h" for every component
// that has a component id, in design units (the 1280 x 820 surface the window scales), so
// that the end-to-end scripts click and compare controls by id:
//
//   control_map > controls.txt
//
// The window is the real editor over a real processor, built at its design size without
// being shown. Two components with one id make the map ambiguous: the tool then fails.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <set>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// Depth first, in child order: the ids of `root`'s tree with their areas in `window`.
bool printIds (juce::Component& window, juce::Component& root, std::set<juce::String>& seen)
{
    bool unique = true;
    const auto id = root.getComponentID();
    if (id.isNotEmpty())
    {
        if (! seen.insert (id).second)
        {
            std::fprintf (stderr, "control_map: the id %s is given twice\n", id.toRawUTF8());
            unique = false;
        }
        const auto area = window.getLocalArea (&root, root.getLocalBounds());
        std::printf ("%s %d %d %d %d\n", id.toRawUTF8(), area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }
    for (auto* child : root.getChildren())
        unique = printIds (window, *child, seen) && unique;
    return unique;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto& processor = dynamic_cast<SlingrevProcessor&> (*plugin);

    // At the design size the window's coordinates are design units.
    SlingrevEditor editor (processor, std::nullopt);
    editor.setSize (SlingrevContent::kDesignWidth, SlingrevContent::kDesignHeight);

    std::set<juce::String> seen;
    return printIds (editor, editor, seen) ? 0 : 1;
}
