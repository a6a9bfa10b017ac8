#pragma once

#include "engine/dsp/TubeStage.h"

namespace orbiflux
{

// The tube stage's sample recursion written out plainly for one channel: the model of what
// TubeStage computes, to read before the fast form. Every value, also those that depend on the
// controls alone, is evaluated afresh each sample, in TubeStage's order of operations and with
// its constants, on the coefficients of a prepared stage. The fast form keeps control-dependent
// values while the controls stand still, folds the new sample's path through the sections into
// three multiply-adds and runs two channels in vector lanes (TubeStagePair); none of that may
// change a single bit of what this model gives, which the tests check sample by sample.
struct TubeStageModel
{
    // The coefficients and the sample rate of a prepared stage; the states start cleared.
    explicit TubeStageModel (const TubeStage& prepared);

    // One sample, with the four control inputs (c = 0.993 c + input).
    float process (float input, const double (&controlInput)[4]) noexcept;

    // Calls f (state) for every recursive state, in the order of TubeStage::SectionStates.
    template <typename F>
    void forEachState (F&& f)
    {
        for (double& v : grid) f (v);
        f (firstOrder);
        for (double& v : biquad) f (v);
        f (feedback);
        for (double& v : plate) f (v);
        f (coupling);
        f (cathode);
        for (double& v : fourth) f (v);
        for (double& v : output) f (v);
    }

    TubeStage::Coefficients<double> k;
    double c[4] {};         // c0 tilt, c1 level, c2 harmonic, c3 drive
    double grid[TubeStage::gridOrder] {}, firstOrder = 0.0, biquad[2] {}, feedback = 0.0, plate[2] {};
    double coupling = 0.0, cathode = 0.0, fourth[TubeStage::fourthOrder] {}, output[TubeStage::outputOrder] {};
    OnePoleSmoother feedbackRamp;
    int guardCountdown = TubeStageConstants::guardInterval;
};

} // namespace orbiflux
