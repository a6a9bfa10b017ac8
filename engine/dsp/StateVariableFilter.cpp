#include "engine/dsp/StateVariableFilter.h"

#include <algorithm>
#include <cmath>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

namespace
{

    // Highest usable cutoff as a share of the sample rate (below 44.1 kHz), and the fixed
    // ceiling used at the usual rates.
    constexpr float maxCutoffShare = 0.43f;
    constexpr double highRateCeilingHz = 19000.0;
    constexpr double highRateThresholdHz = 44100.0;

    // Adding and removing this constant rounds values far below audibility to exactly 0,
    // so the integrators never decay into denormals.
    constexpr double flushOffset = 0.10000000149011612;

    inline double flush (double v) noexcept { return (v + flushOffset) - flushOffset; }
}

void StateVariableFilter::prepare (double fs) noexcept
{
    sampleRate = fs;
    reset();
    maxCutoff = (double) maxCutoffShare * fs;
}

void StateVariableFilter::reset() noexcept
{
    ic1 = ic2 = 0.0;
    lastBand = lastLow = 0.0;
}

void StateVariableFilter::setType (int newType) noexcept
{
    type = newType;

    const double maxCut = sampleRate < highRateThresholdHz ? maxCutoff : highRateCeilingHz;
    cutoff = (double) (float) std::min (maxCut, crossoverHz);

    const double g = std::tan (orbiflux::pi * cutoff / sampleRate);
    a1 = 1.0 / (1.0 + g * (g + damping));
    a2 = g * a1;
    a3 = g * a2;

    if (newType == lowPass)
    {
        m0 = 0.0; m1 = 0.0; m2 = 1.0;
    }
    else if (newType == highPass)
    {
        m0 = 1.0; m1 = -damping; m2 = -1.0;
    }
}

double StateVariableFilter::processSample (double x) noexcept
{
    const double d = x - ic2;
    double band = a1 * ic1 + a2 * d;
    double low = ic2 + a2 * ic1 + a3 * d;
    double newIc1 = 2.0 * band - ic1;
    double newIc2 = 2.0 * low - ic2;

    band = flush (band);
    low = flush (low);
    ic1 = flush (newIc1);
    ic2 = flush (newIc2);

    lastBand = band;
    lastLow = low;

    return m0 * x + m1 * band + m2 * low;
}

} // namespace orbiflux
