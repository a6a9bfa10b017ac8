#include "engine/PluginProcessor.h"

// Placeholder frame: channel housekeeping only, until the effect core lands.

void OrbifluxAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    blockSize = maximumBlockSize;
    firstPreparePending = false;
    sampleRate = newSampleRate;
}

void OrbifluxAudioProcessor::reset() { oversampler->reset(); }

void OrbifluxAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    for (int ch = juce::jmin (numIn, 2); ch < numOut; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (numIn == 1 && numOut == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

void OrbifluxAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();

    for (int ch = numIn; ch < numOut; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (numIn == 1 && numOut == 2 && buffer.getNumSamples() > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

void OrbifluxAudioProcessor::updateParameters() { parametersChanged = false; }
void OrbifluxAudioProcessor::prepareDsp (double) {}
void OrbifluxAudioProcessor::processEffect (const juce::dsp::ProcessContextReplacing<float>&) {}
