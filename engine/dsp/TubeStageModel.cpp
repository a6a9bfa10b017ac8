/*
 * Runs one channel of the tube stage, one sample at a time, on a prepared stage's coefficients. It
 * smooths the four controls, runs the grid network in direct form II with coefficients that depend
 * on the drive, then soft-limits and smooths the result into the plate. The new plate value then
 * passes through the coupling, the cathode shelf, the fourth-order section and the tilted output
 * network. Every state shifts only after the output is formed, and all states are flushed every
 * guardInterval samples.
 */
#include "engine/dsp/TubeStageModel.h"

#include <cmath>

namespace orbiflux
{

using namespace TubeStageConstants;

namespace
{
    // Zeroes any magnitude below tinyState, so a decaying state stops at 0 instead of lingering at
    // ever smaller values.
    double flush (double v) noexcept { return std::abs (v) < tinyState ? 0.0 : v; }
}

TubeStageModel::TubeStageModel (const TubeStage& prepared)
    : k (prepared.coefficients)
{
    feedbackRamp.setup (prepared.sampleRate, feedbackRampSeconds);
    // With a target of 1, the weight h on the plate feedback rises toward full after construction,
    // which makes the feedback fade in.
    feedbackRamp.target = 1.0f;
}

float TubeStageModel::process (float input, const double (&controlInput)[4]) noexcept
{
    // With a constant input i, c settles at i / (1 - 0.993); for example, an input of 0.007
    // settles at 1.
    for (int i = 0; i < 4; ++i)
        c[i] = controlSmoothing * c[i] + controlInput[i];
    const double x = input, c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];

    // Grid network, direct form II, every coefficient a polynomial in the drive c3; the output
    // is divided by the leading denominator coefficient and multiplied by c3 and fs.
    auto gridPast = [&] (const double* q) { return q[4] * grid[3] + q[3] * grid[2] + q[2] * grid[1] + q[1] * grid[0]; };
    // The leading denominator coefficient is rows 0 to 2 of gridDen, quadratic in c3 and evaluated
    // in Horner form.
    const double a0 = k.gridDen[0][0] + c3 * (k.gridDen[1][0] + c3 * k.gridDen[2][0]);
    const double b0 = k.gridNum[0][0] + c3 * k.gridNum[1][0];
    const double gridFeedback = gridPast (k.gridDen[0]) + c3 * (gridPast (k.gridDen[1]) + c3 * gridPast (k.gridDen[2]));
    const double numeratorPast = gridPast (k.gridNum[0]) + c3 * gridPast (k.gridNum[1]);
    const double inverseA0 = 1.0 / a0;
    // The numerator rows were stored divided by c3 and fs, so both factors return here; at c3 = 0
    // the grid output g is 0.
    const double scale = inverseA0 * c3 * k.sampleRate;
    const double w = x - gridFeedback * inverseA0;
    const double g = (scale * b0) * x + scale * (numeratorPast - b0 * (gridFeedback * inverseA0));
    grid[3] = grid[2]; grid[2] = grid[1]; grid[1] = grid[0]; grid[0] = w;

    // Grid current limiting, the two smoothing sections and the plate feedback, which fades in
    // after prepare.
    const double s = TubeStage::gridSaturation (g);
    // The plate feedback one-pole uses only the two previous plate values, so it never waits on
    // this sample's plate.
    const double q = (k.feedbackGain * plate[1] + k.feedbackPole * feedback) + k.feedbackGain * plate[0];
    const double h = (double) feedbackRamp.step();
    const double biquadPast = (smoothingGain * (1.0 - smoothingPole)) * firstOrder - biquadA2 * biquad[1] - biquadA1 * biquad[0];
    const double smoothedPast = biquadPast + 2.0 * biquad[0] + biquad[1];
    const double v = (plateInputGain * smoothingGain) * s + (plateInputGain * smoothedPast + h * q);
    firstOrder = s - smoothingPole * firstOrder;
    biquad[1] = biquad[0];
    biquad[0] = smoothingGain * s + biquadPast;
    feedback = q;

    // The plate on its load line.
    const double P = TubeStage::plateVoltage (v);
    // The previous plate value feeds yPast before plate[0] is replaced.
    const double p1 = plate[0];
    plate[1] = p1;
    plate[0] = P;

    // Coupling into V2, V2's cathode shelf, the fourth-order section and the output network
    // (neutral numerator plus tilt times the tilted one, times the level).
    const double yPast = k.couplingPole * coupling - k.couplingGain * p1;
    const double uPast = yPast - k.cathodeKappa * cathode;
    const double zPast = k.cathodeB0 * uPast + k.cathodeB1 * cathode;
    auto fourthSum = [&] (const double* q4) { return q4[4] * fourth[3] + q4[3] * fourth[2] + q4[2] * fourth[1] + q4[1] * fourth[0]; };
    const double fourthFeedback = fourthSum (k.fourthDen), fourthPast = fourthSum (k.fourthNum);
    const double fourthWPast = zPast - fourthFeedback;

    // With c0 = 0 and c2 = 1 the tilt is 0, a flat mix; with c2 = 0.5 it is 1, and with c0 = 0.618
    // it is -1.
    const double tilt = 4.0 * c2 * (1.0 - c2) - c0 * (1.0 / harmonicFullSwing);
    const double level = c1 * k.outputScale;
    auto outputSum = [&] (const double* q6)
    {
        return q6[6] * output[5] + q6[5] * output[4] + q6[4] * output[3] + q6[3] * output[2] + q6[2] * output[1] + q6[1] * output[0];
    };
    const double outputFeedback = outputSum (k.outputDen);
    const double outputPast = (outputSum (k.outputNumNeutral) + tilt * outputSum (k.outputNumTilt)) * level;
    const double outputB0 = (k.outputNumNeutral[0] + tilt * k.outputNumTilt[0]) * level;
    const double plateToFourth = k.cathodeB0 * k.couplingGain;
    const double outPast = outputB0 * ((k.fourthNum[0] * fourthWPast + fourthPast) - outputFeedback) + outputPast;
    // The new plate value reaches the output through a single product; outPast holds everything
    // from earlier samples.
    const double out = (outputB0 * (k.fourthNum[0] * plateToFourth)) * P + outPast;

    const double y = k.couplingGain * P + yPast;
    const double fw = plateToFourth * P + fourthWPast;
    cathode = y - k.cathodeKappa * cathode;
    coupling = y;
    fourth[3] = fourth[2]; fourth[2] = fourth[1]; fourth[1] = fourth[0]; fourth[0] = fw;
    for (int i = TubeStage::outputOrder - 1; i > 0; --i)
        output[i] = output[i - 1];
    // The new output state is formed after the old ones have shifted up by one.
    output[0] = (k.fourthNum[0] * fw + fourthPast) - outputFeedback;

    if (--guardCountdown <= 0)
    {
        guardCountdown = guardInterval;
        forEachState ([] (double& state) { state = flush (state); });
    }
    return (float) flush (out);
}

} // namespace orbiflux
