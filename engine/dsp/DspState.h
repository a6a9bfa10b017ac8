#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include "engine/dsp/OnePoleSmoother.h"
#include "engine/dsp/QuadratureOsc.h"
#include "engine/dsp/TubeStage.h"
#include "engine/dsp/PhotocellNetwork.h"
#include "engine/dsp/VibratoDelay.h"
#include "engine/dsp/Panner.h"
#include "engine/dsp/RotarySpeaker.h"
#include "engine/dsp/WowFlutter.h"

namespace orbiflux
{

#if defined (__SSE__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 1)
 #include <xmmintrin.h>
 #define ORBIFLUX_HAS_MXCSR 1
#else
 #define ORBIFLUX_HAS_MXCSR 0
#endif

// Switches the FPU to flush-to-zero and denormals-are-zero for as long as it lives and puts
// the caller's control word back afterwards. Decaying feedback paths would otherwise crawl
// through the denormal range at a fraction of normal speed. Does nothing where there is no
// MXCSR.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
       #if ORBIFLUX_HAS_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr (saved | flushBits);
       #endif
    }

    ~ScopedFlushDenormals() noexcept
    {
       #if ORBIFLUX_HAS_MXCSR
        _mm_setcsr (saved);
       #endif
    }

    static constexpr unsigned int flushBits = 0x8040; // FTZ (bit 15) | DAZ (bit 6)

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
   #if ORBIFLUX_HAS_MXCSR
    unsigned int saved = 0;
   #endif
};

// A smoother has come to rest when one more step would leave its state as it is; from then on
// every step returns the same value until its target changes, so the recurrence can be skipped.
inline bool hasSettled (const OnePoleSmoother& s) noexcept
{
    return s.coefficient * s.state + s.inputWeight * s.target == s.state;
}

// Writes n successive steps of a smoother (the values step() would return, in order).
inline void fillSteps (OnePoleSmoother& s, float* out, int n) noexcept
{
    if (hasSettled (s))
    {
        std::fill (out, out + n, s.state);
        return;
    }

    for (int i = 0; i < n; ++i)
        out[i] = s.step();
}

// The effect core's state: everything ModulationEffect::processCore reads and writes from
// block to block.
struct DspState
{
    double dspSampleRate = 44100.0;

    OnePoleSmoother tremoloDepthSmoother, pannerDepthSmoother, tremoloValueSmoother,
                    positiveHalfSmoother, negativeHalfSmoother, pannerValueSmoother,
                    wowSmoother, pannerValue2Smoother, preGainSmoother, postGainSmoother,
                    tremoloActiveSmoother;

    // The block after the input gain and before the pre-gain: what the tremolo section
    // crossfades back to while the tremolo is off.
    juce::AudioBuffer<float> dryCopy { 2, 0 };

    // Latest modulation point, read by the editor's scope without a lock.
    std::atomic<float> scopeX { 0.0f }, scopeY { 0.0f };

    int32_t tremoloType = 0, tremoloWave = 0, pannerType = 0, pannerWave = 0;
    bool tremoloActive = false;

    TubeStagePair tube;             // the left and right tube stages
    VibratoDelay vibrato;
    zelvora::QV_QuadratureOsc tremoloLfo, pannerLfo, pannerLfo2;
    PhotocellNetwork photocell;
    zelvora::QV_QuadratureOsc vibeLfoLeft, vibeLfoRight;
    int32_t vibeWave = 0;

    // The panner section's circuits.
    Panner panner;
    RotarySpeaker rotary;
    WowFlutter wowFlutter;
};

// Circuit types and shapes as the parameters number them.
enum TremoloType : int32_t
{
    tubeTremolo = 0, harmonicTremolo, vibrato, chorusVibe, harmonicVibe, vibe68, chorusVibe68,
    numTremoloTypes
};

enum PannerType : int32_t { panner = 0, rotary, wowFlutter, numPannerTypes };

constexpr int numWaveShapes = 11;

} // namespace orbiflux
