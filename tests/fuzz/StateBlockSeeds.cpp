// Writes the fuzzer's first inputs into a directory: real state blocks (after construction,
// after factory sounds, with host values and scales, after the editor changed a sound) and
// the hand-made blocks that once hung, crashed or misread the old reader, or carry names.
#include <cstdio>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "PluginProcessor.h"

namespace
{
// Builds a block as the tag "VC2!", then the text's byte count as four little-endian bytes, then
// the text and a terminating NUL that the count leaves out. For example, "<SLINGREV" is 9 bytes,
// so its count bytes are 9, 0, 0, 0.
std::string framed (const std::string& text)
{
    std::string block = "VC2!";
    const auto n = (juce::uint32) text.size();
    for (int k = 0; k < 4; ++k)
        block += (char) ((n >> (8 * k)) & 0xff);
    return block + text + '\0';
}

// Returns the processor's state block as raw bytes, exactly as getStateInformation wrote it.
std::string blockOf (SlingrevProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory. The program exits with 1 when
    // the directory cannot be created.
    const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! dir.createDirectory())
        return 1;

    std::vector<std::string> seeds;
    SlingrevProcessor p;
    seeds.push_back (blockOf (p));
    // The fixed seed makes every run write the same seed files.
    juce::Random random (3);
    for (const int sound : { 1, 130, 260, 390, 520, 650, 780, 999 })
    {
        p.applyFactory (sound);
        // Sounds divisible by three (390, 780 and 999) store a scale of 0, and the others store
        // 0.75.
        p.uiScale = sound % 3 == 0 ? 0.0f : 0.75f;
        // For the even-numbered sounds, each parameter has a one-in-four chance of being set to a
        // random normalised value through the host path.
        if (sound % 2 == 0)
            for (auto* param : p.getParameters())
                if (random.nextInt (4) == 0)
                    param->setValueNotifyingHost (random.nextFloat());
        seeds.push_back (blockOf (p));
    }
    // Sounds changed by the editor, whose names the block keeps.
    p.sparka();
    seeds.push_back (blockOf (p));
    p.applyRandomSound();
    seeds.push_back (blockOf (p));
    for (const char* text :
         { "<SLINGREV><?x?>t</SLINGREV>", "<!DOCTYPE SLINGREV [<!ENTITY e \"&&e;\">]><SLINGREV index=\"&e;\"/>",
           "<SLINGREV index=\"1e4294967297\" uiScale=\"0.75\"><PARAM id=\"cutoff\" "
           "value=\"1e-4294967297\"/></SLINGREV>",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SLINGREV name=\"x\" index=\"492\" uiScale=\"0.6\">"
           "<PARAM id=\"level\" value=\"7.0\"/><PARAM id=\"aSemi\" value=\"2.5\"/><PARAM id=\"m1Src\" "
           "value=\"4\"/></SLINGREV>",
           "<SLINGREV name=\"Rund V&#228;gg*\" index=\"200\"/>", "<SLINGREV name=\"a&#10;&#x85;b\" index=\"200\"/>",
           "<SLINGREV" })
        seeds.push_back (framed (text));
    seeds.push_back (framed ("<?" + std::string (9, '\xff')));
    // Carries a name 129 characters long.
    seeds.push_back (framed ("<SLINGREV name=\"" + std::string (129, 'a') + "\" index=\"3\"/>"));

    // The files are named seed-0, seed-1 and so on in push order. Any failed write makes the
    // program return 1.
    for (size_t i = 0; i < seeds.size(); ++i)
        if (! dir.getChildFile ("seed-" + juce::String ((int) i)).replaceWithData (seeds[i].data(), seeds[i].size()))
            return 1;
    std::printf ("%d seeds in %s\n", (int) seeds.size(), dir.getFullPathName().toRawUTF8());
    return 0;
}
