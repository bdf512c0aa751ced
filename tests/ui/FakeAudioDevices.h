/*
 * Offers a JUCE device type named "Fake" with two output-only devices, "Fake Out" and "Fake Out
 * 2". createDevice makes a Device only for one of those names. A Device opens at whatever
 * channels, rate and buffer size it is asked for and reports them back through its getters. start
 * only tells the callback it is about to start and keeps it, and stop tells it once that it
 * stopped, so no audio callback ever runs.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

// Audio devices for a real juce::AudioDeviceManager on a machine without sound hardware:
// two output devices that open at any of their rates and buffer sizes and never call
// back. Enough for the device manager to make, change and store a setup as it does with
// real devices.
namespace fake
{
class Device final : public juce::AudioIODevice
{
public:
    explicit Device (const juce::String& name)
        : AudioIODevice (name, "Fake")
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 128, 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int bufferSize) override
    {
        activeOutputs = outputs;
        // A rate or buffer size of zero or less falls back to 48000 Hz and the default of 512;
        // open with rate 0 and size 0 reports 48000 and 512.
        sampleRate = rate > 0.0 ? rate : 48000.0;
        samples = bufferSize > 0 ? bufferSize : getDefaultBufferSize();
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        // The callback is kept even when null, so start (nullptr) leaves isPlaying false.
        playing = callback;
    }
    void stop() override
    {
        // std::exchange clears the callback before notifying it, so a second stop, or a stop
        // without a start, calls nothing.
        if (auto* callback = std::exchange (playing, nullptr))
            callback->audioDeviceStopped();
    }
    bool isPlaying() override { return playing != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return samples; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeOutputs;
    double sampleRate = 48000.0;
    int samples = 512;
    bool opened = false;
    juce::AudioIODeviceCallback* playing = nullptr;
};

class DeviceType final : public juce::AudioIODeviceType
{
public:
    // The order here is the device index: getIndexOfDevice reports it, and "Fake Out" at index 0
    // is the default output.
    static inline const juce::StringArray kOutputs { "Fake Out", "Fake Out 2" };

    DeviceType()
        : AudioIODeviceType ("Fake")
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : kOutputs;
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // There are no input devices, so any input query and any null device give -1; an unlisted
        // name also gives -1 through indexOf.
        return device == nullptr || asInput ? -1 : kOutputs.indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        // An unknown output name gives nullptr; otherwise the caller owns the new Device, as
        // JUCE's device types hand theirs over.
        return kOutputs.contains (outputName) ? new Device (outputName) : nullptr;
    }
};
} // namespace fake
