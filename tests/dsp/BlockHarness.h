#pragma once

// Block-wise rendering of test signals through something that processes an audio buffer in
// place, as a host's audio engine does. The processor's harness (EngineTestSupport.h) and
// the bare effect's (EffectTestHelpers.h) are both this template; each says only how to
// prepare and how to process one block.

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace orbiflux::test_signals
{
    // Derived provides prepareToRender (sampleRate, blockSize) and processBuffer(), which
    // processes `buffer` in place. The buffer has as many channels as the larger of the two
    // counts: the first inputChannels carry the input, the others start silent, and the first
    // outputChannels are the output.
    template <typename Derived>
    struct BlockHarness
    {
        BlockHarness (int numInputChannels, int numOutputChannels)
            : inputChannels (numInputChannels), outputChannels (numOutputChannels) {}

        void prepare (double sampleRate, int blockSize)
        {
            buffer.setSize (bufferChannels(), blockSize);
            static_cast<Derived&> (*this).prepareToRender (sampleRate, blockSize);
        }

        // Processes one block whose channel c sample i comes from input (c, i); the block is
        // left in buffer.
        void processBlock (int numSamples, const std::function<float (int, int)>& input)
        {
            buffer.setSize (bufferChannels(), numSamples, false, false, true);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (c, i, c < inputChannels ? input (c, i) : 0.0f);

            static_cast<Derived&> (*this).processBuffer();
        }

        // Renders numSamples in blocks of blockSize; returns the output, channel by channel.
        // input receives (channel, absolute sample index).
        std::vector<std::vector<float>> render (int numSamples, int blockSize,
                                                const std::function<float (int, int)>& input)
        {
            std::vector<std::vector<float>> out ((size_t) outputChannels);

            for (int start = 0; start < numSamples; start += blockSize)
            {
                const int n = std::min (blockSize, numSamples - start);
                processBlock (n, [&] (int c, int i) { return input (c, start + i); });

                for (int c = 0; c < outputChannels; ++c)
                    for (int i = 0; i < n; ++i)
                        out[(size_t) c].push_back (buffer.getSample (c, i));
            }

            return out;
        }

        int bufferChannels() const { return std::max (inputChannels, outputChannels); }

        int inputChannels, outputChannels;
        juce::AudioBuffer<float> buffer;
    };
}
