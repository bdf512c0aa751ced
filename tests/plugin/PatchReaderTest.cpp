// The timer's reader of kept raw values against reading every parameter by name.
#include "AllocationCounter.h"
#include "PatchReader.h"
#include "ProcessorFixture.h"

using namespace slg4test;

namespace
{
slg4::Patch readByName (SlingrevProcessor& p)
{
    slg4::Patch patch;
    slg4::readPatch (patch, [&p] (const juce::String& id) { return rawValue (p, id); });
    return patch;
}

void expectSamePatch (const slg4::Patch& expected, const slg4::Patch& actual)
{
    EXPECT_EQ (fingerprint (expected), fingerprint (actual));
    ASSERT_EQ (expected.mods.size(), actual.mods.size());
    for (size_t k = 0; k < expected.mods.size(); ++k)
    {
        EXPECT_EQ (expected.mods[k].src, actual.mods[k].src) << k;
        EXPECT_EQ (expected.mods[k].dst, actual.mods[k].dst) << k;
        EXPECT_EQ (expected.mods[k].amt, actual.mods[k].amt) << k;
    }
}

// Every parameter at a random legal value; then the slots whose source the mask clears
// lose it, so that skipped slots sit between used ones.
void scramble (SlingrevProcessor& p, juce::Random& random, uint32_t sourcelessSlots)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    for (int n = 1; n <= pid::kNumModSlots; ++n)
    {
        const bool sourceless = ((sourcelessSlots >> (n - 1)) & 1u) != 0;
        p.setParam (pid::mod (n).src, sourceless ? 0.0f : (float) (1 + (n * 7) % 18));
    }
}
} // namespace

TEST (PatchReader, ReadsWhatReadingByNameReads)
{
    auto p = freshProcessor();
    const slg4::PatchReader reader (p->apvts);
    juce::Random random (20261213);
    // No slot used, all used, alternating, only the last, only the first, and random masks.
    std::vector<uint32_t> masks { 0xffffu, 0x0000u, 0x5555u, 0xaaaau, 0x7fffu, 0xfffeu };
    for (int i = 0; i < 6; ++i)
        masks.push_back ((uint32_t) random.nextInt (0x10000));

    slg4::Patch patch;
    patch.mods.reserve (20);
    for (const auto mask : masks)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) mask).toStdString());
        scramble (*p, random, mask);
        reader.read (patch);
        const auto expected = readByName (*p);
        expectSamePatch (expected, patch);
        EXPECT_EQ (patch.mods.size(), (size_t) (16 - juce::countNumberOfBits (mask)));
    }
}

TEST (PatchReader, TheTimerPublishesTheCurrentValues)
{
    auto p = freshProcessor();
    juce::Random random (77);
    for (const uint32_t mask : { 0x0f0fu, 0xffffu, 0x0001u })
    {
        scramble (*p, random, mask);
        p->timerCallback();
        expectSamePatch (readByName (*p), Access::sharedPatch (*p));
    }
}

TEST (PatchReader, ReadingAllocatesNothing)
{
    auto p = freshProcessor();
    const slg4::PatchReader reader (p->apvts);
    juce::Random random (5);
    scramble (*p, random, 0);
    slg4::Patch patch;
    patch.mods.reserve (20);
    const ScopedAllocationCount count;
    reader.read (patch);
    EXPECT_EQ (count.count(), 0u);
    EXPECT_EQ (patch.mods.size(), 16u);
}
