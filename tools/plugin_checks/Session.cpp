/*
 * Provides the harness that the format checks share: one process-wide Format that the validator
 * fills, instance creation and idling through it, and a Health tally of output samples. A Session
 * makes each input block (silence, impulse, sine or noise), sets the transport to the block's
 * position, calls process and returns that block's Health. run cuts a length into blocks, calls
 * the hook before each block and merges the blocks' Health into one total. randomValue and
 * randomiseParameters pick the parameter values for randomised checks.
 */
#include "Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace orbiflux::checks
{
    Format& currentFormat()
    {
        // A function-local static, so every call returns the same Format; main() fills it before
        // any check calls create or idle through it.
        static Format format;
        return format;
    }

    std::unique_ptr<HostedPlugin> freshInstance()
    {
        auto plugin = currentFormat().create();
        // EXPECT rather than ASSERT: the check goes on and gets the null back, so callers assert
        // on it themselves.
        EXPECT_NE (plugin, nullptr) << "the plug-in did not instantiate";
        return plugin;
    }

    void idle()
    {
        if (currentFormat().idle)
            currentFormat().idle();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // The order must follow ParameterIndex, since checks index this array with those values.
    const char* const parameterNames[numPluginParameters] = {
        "Tremolo Type", "Tremolo Wave", "Tremolo Freq", "Tremolo Depth",
        "Panner Type", "Panner Wave", "Panner Freq", "Panner Depth",
        "Sync", "Link", "Mix", "HQ", "Input Gain", "Output Gain"
    };

    void Health::add (const float* const* out, int numChannels, int numSamples, std::int64_t start, float limit)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = out[ch][i];
                bool bad = false;

                // Non-finite samples are counted but kept out of peak and sumOfSquares, so rms and
                // the dBFS figure stay finite.
                if (! std::isfinite (x))
                {
                    ++nonFinite;
                    bad = true;
                }
                else
                {
                    const float a = std::abs (x);
                    peak = std::max (peak, a);
                    sumOfSquares += (double) x * x;

                    // A limit of 0 or below turns the bound off, and only non-finite samples count
                    // as bad.
                    if (limit > 0.0f && a > limit)
                    {
                        ++aboveLimit;
                        bad = true;
                    }
                }

                // Channels are scanned one after another, so this is the first bad frame in the
                // first channel that has one, not always the earliest frame over all channels.
                if (bad && firstBadSample < 0)
                    firstBadSample = start + i;
            }
        }

        // Counts channel samples, not frames: 256 frames on 2 channels add 512, and rms divides by
        // this count.
        samples += (std::int64_t) numSamples * numChannels;
        limitChecked = limitChecked || limit > 0.0f;
    }

    void Health::merge (const Health& other)
    {
        // A frame already recorded is kept, so merging blocks in order keeps the first block's bad
        // frame.
        if (firstBadSample < 0)
            firstBadSample = other.firstBadSample;

        samples += other.samples;
        nonFinite += other.nonFinite;
        aboveLimit += other.aboveLimit;
        peak = std::max (peak, other.peak);
        sumOfSquares += other.sumOfSquares;
        limitChecked = limitChecked || other.limitChecked;
    }

    double Health::rms() const
    {
        return samples > 0 ? std::sqrt (sumOfSquares / (double) samples) : 0.0;
    }

    std::string Health::describe() const
    {
        std::ostringstream s;
        // The peak is floored at 1e-12 so that silence prints -240 dBFS instead of minus infinity.
        s << samples << " samples, peak " << peak << " (" << 20.0 * std::log10 (std::max (peak, 1e-12f))
          << " dBFS), rms " << rms() << ", " << nonFinite << " non-finite";

        if (limitChecked)
            s << ", " << aboveLimit << " above +24 dBFS";

        if (firstBadSample >= 0)
            s << ", first bad sample at frame " << firstBadSample;

        return s.str();
    }

    Session::Session (HostedPlugin& p, double sampleRate, SignalKind k, unsigned seed)
        : kind (k), plugin (p), rate (sampleRate), random (seed)
    {
        transport.playing = true;
    }

    void Session::fillInput (int numSamples)
    {
        // Channel counts are read again on every block, so a layout change between blocks is
        // followed, and every buffer starts at zero.
        input.resize ((size_t) plugin.numInputs());
        output.resize ((size_t) plugin.numOutputs());

        for (auto& channel : input)
            channel.assign ((size_t) numSamples, 0.0f);

        for (auto& channel : output)
            channel.assign ((size_t) numSamples, 0.0f);

        if (kind == SignalKind::silence)
            return;

        if (kind == SignalKind::impulse)
        {
            // Only the block that holds impulseFrame gets the impulse: with frame 300 and
            // 256-sample blocks it lands at index 44 of the second block.
            if (impulseFrame >= position && impulseFrame < position + numSamples)
                for (auto& channel : input)
                    channel[(size_t) (impulseFrame - position)] = 0.5f;

            return;
        }

        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        // At 44100 Hz this is 2π/100 per frame, so one period lasts 100 samples; the phase
        // advances once per frame and the channels differ only by the added offset.
        const double increment = 2.0 * M_PI * 441.0 / rate;

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t ch = 0; ch < input.size(); ++ch)
            {
                // Full scale: a 0 dBFS sine, the right channel a quarter turn later, or
                // full-scale white noise.
                input[ch][(size_t) i] = kind == SignalKind::sine ? (float) std::sin (phase + (double) ch * M_PI * 0.5)
                                                                 : uniform (random);
            }

            // The phase carries over between blocks, so the sine runs on without a break; fmod
            // keeps it small over long runs.
            phase = std::fmod (phase + increment, 2.0 * M_PI);
        }
    }

    Health Session::block (int numSamples, float limit)
    {
        fillInput (numSamples);

        std::vector<const float*> in;
        std::vector<float*> out;

        for (auto& channel : input)
            in.push_back (channel.data());

        for (auto& channel : output)
            out.push_back (channel.data());

        transport.samplePosition = position;
        // Quarter notes from elapsed seconds: frame 48000 at 48 kHz and 120 bpm is 1 s, which
        // gives ppq 2.
        transport.ppqPosition = (double) position / rate * transport.bpm / 60.0;
        plugin.setTransport (transport);
        plugin.process (in.data(), out.data(), numSamples);

        Health health;
        health.add (out.data(), (int) out.size(), numSamples, position, limit);
        position += numSamples;
        return health;
    }

    Health Session::run (std::int64_t numSamples, int blockSize, const std::function<void (int)>& beforeBlock, float limit)
    {
        Health total;
        int index = 0;

        for (std::int64_t done = 0; done < numSamples; done += blockSize, ++index)
        {
            // The last block takes what remains: 1000 samples in blocks of 256 are processed as
            // 256, 256, 256 and 232.
            const int n = (int) std::min<std::int64_t> (blockSize, numSamples - done);

            if (beforeBlock)
                beforeBlock (index);

            total.merge (block (n, limit));
        }

        return total;
    }

    float randomValue (std::mt19937& random, int parameterIndex)
    {
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

        if (parameterIndex == HQ || parameterIndex == SYNC || parameterIndex == LINK)
        {
            const float pick = uniform (random);
            // About 40 % exact 0, 40 % exact 1 and 20 % a value drawn between them.
            return pick < 0.4f ? 0.0f : (pick < 0.8f ? 1.0f : uniform (random));
        }

        return uniform (random);
    }

    void randomiseParameters (HostedPlugin& plugin, std::mt19937& random, bool withGains, std::vector<float>* valuesSet)
    {
        if (valuesSet != nullptr)
            valuesSet->assign (numPluginParameters, 0.0f);

        for (int i = 0; i < numPluginParameters; ++i)
        {
            // Without withGains both gains stay at 0 dB, the condition under which outputLimit
            // applies.
            const float v = (! withGains && (i == IGAIN || i == OGAIN)) ? gainAtZeroDb : randomValue (random, i);
            plugin.setParameter (i, v);

            if (valuesSet != nullptr)
                (*valuesSet)[(size_t) i] = v;
        }
    }
}
