#include "engine/dsp/TubeStage.h"

#include <cassert>
#include <cmath>

namespace orbiflux
{

// The circuit: a two-triode tremolo channel followed by a harmonic-tremolo mixer.
// Sample values stand for volts over a 47 V reference, at the input and at the output.
//
// Grid network (into V1, fourth order, moved by the drive c3):
//   the driver (output resistance 39k, 100p stray to ground) feeds a 22n coupling capacitor
//   into a 1M linear drive pot; the wiper sits at c3 of the track from the ground end and
//   a 10p bright capacitor bridges the upper part of the track; from the wiper a 10k grid
//   stopper leads to V1's grid with its 100p Miller capacitance. The lower leg c3 * 1M and
//   the upper leg (1 - c3) * 1M make every coefficient at most quadratic in c3; the wiper's
//   division gives the factor c3 and the coupling capacitor the factor fs. At c3 = 0 the
//   wiper is grounded and the stage falls silent, which is what the tube tremolo exploits.
// V1, a 12AX7-type triode: grid-current soft limiting (the grid saturation table), two fixed
//   smoothing sections near the top of the band, the plate on its load line (250 V supply,
//   100k load; the plate voltage table), a fixed 86 Hz low-pass feedback from plate to grid
//   (0.027), then a 31 Hz coupling into V2.
// V2: a partially bypassed cathode, gain -9.5 below 160 Hz rising to -11.8 above 200 Hz.
// Fourth-order section, V2's plate network into the cathode follower V3a: V2's output
//   resistance 38k with a 27k + 27n shelf to ground at the plate, a series 18k and an
//   82k + 10n shelf to ground, a 47n coupling capacitor into a 470k grid leak, and a 10k
//   stopper with 100p at the follower's grid. The two shelves give back the bass that V1's
//   feedback and V2's cathode take away.
// Output network, sixth order: V3a's cathode drives the two branches of a harmonic tremolo,
//   low:  47n coupling, series 120k, 2.2n to ground, 1M grid leak, 10k stopper, 100p Miller;
//   high: series 2.2n, 100k to ground, 33k stopper, 150p Miller.
//   Each branch drives a gain cell (V4a, V4b, gain -13.5 at rest) whose gain the LFO moves:
//   high = 1 + 0.8 tilt, low = 1 - 0.8 tilt, with tilt = 4 c2 (1 - c2) - c0 / 0.618. The
//   harmonic types swing c2 (positive half) and c0 (negative half) between 0 and 0.618, so
//   the tilt swings between about +0.94 (bright) and -1 (dark) through 0; the other types hold
//   c0 = 0 and c2 = 1, where the tilt is 0 and the two branches add up to a flat, full-band
//   response. The cells are mixed through equal resistors (a loss of 1/2) and leave through a
//   22n capacitor into the 680k output divider; c1 is the output level. The output's
//   coupling capacitors give the factor fs.
// V1, V2 and the gain cells each invert: the stage as a whole inverts.
//
// This file turns the circuit into the stage's coefficients for a sample rate (prepare): the
// ladder networks solved as polynomials in s, their bilinear transforms and the fixed
// sections' one-poles. The per-sample recursion that runs on them is in TubeStage.cpp.

namespace
{
    // ---- the circuit's parts --------------------------------------------------------------

    constexpr double referenceVolts = 47.0;            // one unit of sample value, in volts

    // Grid network
    constexpr double driverResistance = 39.0e3;
    constexpr double driverStrayCapacitance = 100.0e-12;
    constexpr double inputCouplingCapacitance = 22.0e-9;
    constexpr double drivePotResistance = 1.0e6;
    constexpr double brightCapacitance = 10.0e-12;
    constexpr double gridStopperResistance = 10.0e3;
    constexpr double gridMillerCapacitance = 100.0e-12;

    // V2's plate network (fourth-order section)
    constexpr double v2OutputResistance = 38.0e3;
    constexpr double shelfAResistance = 27.0e3;
    constexpr double shelfACapacitance = 27.0e-9;
    constexpr double shelfSeriesResistance = 18.0e3;
    constexpr double shelfBResistance = 82.0e3;
    constexpr double shelfBCapacitance = 10.0e-9;
    constexpr double followerCouplingCapacitance = 47.0e-9;
    constexpr double followerGridLeak = 470.0e3;
    constexpr double followerStopperResistance = 10.0e3;
    constexpr double followerInputCapacitance = 100.0e-12;

    // Harmonic mixer (output network)
    constexpr double lowCouplingCapacitance = 47.0e-9;
    constexpr double lowSeriesResistance = 120.0e3;
    constexpr double lowShuntCapacitance = 2.2e-9;
    constexpr double lowGridLeak = 1.0e6;
    constexpr double lowStopperResistance = 10.0e3;
    constexpr double lowMillerCapacitance = 100.0e-12;
    constexpr double highSeriesCapacitance = 2.2e-9;
    constexpr double highShuntResistance = 100.0e3;
    constexpr double highStopperResistance = 33.0e3;
    constexpr double highMillerCapacitance = 150.0e-12;
    constexpr double outputCouplingCapacitance = 22.0e-9;
    constexpr double outputDividerResistance = 680.0e3;
    constexpr double gainCellGain = -13.5;
    constexpr double mixerLoss = 0.5;
    constexpr double tiltDepth = 0.8;                  // branch gains 1 +- 0.8 at full tilt

    // ---- the fixed sections' corners and gains (the per-sample constants are in TubeStage.h)

    using namespace TubeStageConstants;

    constexpr double feedbackAmount = 0.027;
    constexpr double feedbackCornerArg = 270.1769682087222;   // pi * 86 Hz

    constexpr double couplingCornerArg = 97.38937226128358;  // pi * 31 Hz
    constexpr double couplingAmount = 0.025;

    constexpr double cathodeAlpha = 0.000241796401593579;
    constexpr double cathodeBeta = 0.120895242129278;
    constexpr double cathodeGamma = 2.05673409363887e-5;
    constexpr double cathodeDelta = 0.0127676350533428;

    // ---- network algebra (prepare only) ---------------------------------------------------

    // A polynomial in the Laplace variable s whose coefficients are polynomials in one
    // control value x (the drive position c3 for the grid network): c[m][k] multiplies x^m s^k.
    constexpr int maxXPower = 3;
    constexpr int maxSPower = 8;

    struct Poly
    {
        double c[maxXPower + 1][maxSPower + 1] {};

        static Poly constant (double v) { Poly p; p.c[0][0] = v; return p; }
        static Poly linearS (double v0, double v1) { Poly p; p.c[0][0] = v0; p.c[0][1] = v1; return p; }
    };

    Poly operator+ (Poly a, const Poly& b)
    {
        for (int m = 0; m <= maxXPower; ++m)
            for (int k = 0; k <= maxSPower; ++k)
                a.c[m][k] += b.c[m][k];
        return a;
    }

    Poly operator* (double f, Poly a)
    {
        for (auto& row : a.c)
            for (auto& v : row)
                v *= f;
        return a;
    }

    Poly operator* (const Poly& a, const Poly& b)
    {
        Poly r;
        for (int m1 = 0; m1 <= maxXPower; ++m1)
            for (int k1 = 0; k1 <= maxSPower; ++k1)
            {
                if (a.c[m1][k1] == 0.0)
                    continue;
                for (int m2 = 0; m2 <= maxXPower; ++m2)
                    for (int k2 = 0; k2 <= maxSPower; ++k2)
                    {
                        if (b.c[m2][k2] == 0.0)
                            continue;
                        assert (m1 + m2 <= maxXPower && k1 + k2 <= maxSPower);
                        r.c[m1 + m2][k1 + k2] += a.c[m1][k1] * b.c[m2][k2];
                    }
            }
        return r;
    }

    // A two-port ladder (series impedances, shunt admittances), solved from the open load end
    // back to the source: v and i are the voltage and current at the current node, both over q.
    // The voltage transfer, load over source, is then q / v.
    struct Ladder
    {
        Poly v = Poly::constant (1.0), i, q = Poly::constant (1.0);

        Ladder& shunt (const Poly& yNum, const Poly& yDen)
        {
            i = i * yDen + yNum * v;
            v = v * yDen;
            q = q * yDen;
            return *this;
        }

        Ladder& series (const Poly& zNum, const Poly& zDen)
        {
            v = v * zDen + zNum * i;
            i = i * zDen;
            q = q * zDen;
            return *this;
        }

        Ladder& seriesR (double r)              { return series (Poly::constant (r), Poly::constant (1.0)); }
        Ladder& seriesC (double c)              { return series (Poly::constant (1.0), Poly::linearS (0.0, c)); }
        Ladder& shuntR (double r)               { return shunt (Poly::constant (1.0 / r), Poly::constant (1.0)); }
        Ladder& shuntC (double c)               { return shunt (Poly::linearS (0.0, c), Poly::constant (1.0)); }
        Ladder& shuntRC (double r, double c)    { return shunt (Poly::linearS (0.0, c), Poly::linearS (1.0, r * c)); }
    };

    // Bilinear transform s = 2 fs (1 - z^-1) / (1 + z^-1) of a polynomial of degree <= order in
    // s, multiplied through by (1 + z^-1)^order. The z^-k coefficient is a polynomial in fs,
    // sum over j of p[j] 2^j M[k][j] fs^j with M[k][j] the z^-k coefficient of
    // (1 - z^-1)^j (1 + z^-1)^(order - j); it is evaluated in Horner form. With overFs the
    // polynomial must vanish at s = 0 and the result is divided by fs (one power less).
    void bilinear (const double (&p)[maxSPower + 1], int order, double fs, bool overFs, double* out)
    {
        constexpr int maxOrder = 6;
        assert (order <= maxOrder);
        assert (! overFs || p[0] == 0.0);
        for (int j = order + 1; j <= maxSPower; ++j)
            assert (p[j] == 0.0);

        double m[maxOrder + 1][maxOrder + 1] {}; // m[j][k]
        for (int j = 0; j <= order; ++j)
        {
            double poly[maxOrder + 1] { 1.0 };
            for (int n = 0; n < order; ++n)
            {
                const double sign = n < j ? -1.0 : 1.0; // j factors (1 - z^-1), the rest (1 + z^-1)
                for (int k = n + 1; k > 0; --k)
                    poly[k] += sign * poly[k - 1];
            }
            for (int k = 0; k <= order; ++k)
                m[j][k] = poly[k];
        }

        for (int k = 0; k <= order; ++k)
        {
            double horner = 0.0;
            for (int j = order; j >= (overFs ? 1 : 0); --j)
                horner = horner * fs + p[j] * std::ldexp (1.0, j) * m[j][k];
            out[k] = horner;
        }
    }

    // ---- the three networks ---------------------------------------------------------------

    // Grid network; x is the drive position c3.
    Ladder gridNetwork()
    {
        const double rp = drivePotResistance;

        // Upper leg (1 - x) rp bridged by the bright capacitor, in series with the coupling
        // capacitor: Z = (1 + s (Cb + Cin) u) / (s Cin (1 + s Cb u)), u = (1 - x) rp.
        Poly u; u.c[0][0] = rp; u.c[1][0] = -rp;
        Poly sCb; sCb.c[0][1] = brightCapacitance;
        Poly sCin; sCin.c[0][1] = inputCouplingCapacitance;
        Poly sBoth; sBoth.c[0][1] = brightCapacitance + inputCouplingCapacitance;
        const Poly one = Poly::constant (1.0);
        const Poly upperNum = one + sBoth * u;
        const Poly upperDen = sCin * (one + sCb * u);

        Poly lowerLeg; lowerLeg.c[1][0] = rp; // x rp, as the denominator of its admittance

        Ladder l;
        l.shuntC (gridMillerCapacitance)
         .seriesR (gridStopperResistance)
         .shunt (one, lowerLeg)
         .series (upperNum, upperDen)
         .shuntC (driverStrayCapacitance)
         .seriesR (driverResistance);
        return l;
    }

    Ladder fourthOrderNetwork()
    {
        Ladder l;
        l.shuntC (followerInputCapacitance)
         .seriesR (followerStopperResistance)
         .shuntR (followerGridLeak)
         .seriesC (followerCouplingCapacitance)
         .shuntRC (shelfBResistance, shelfBCapacitance)
         .seriesR (shelfSeriesResistance)
         .shuntRC (shelfAResistance, shelfACapacitance)
         .seriesR (v2OutputResistance);
        return l;
    }

    Ladder lowBranch()
    {
        Ladder l;
        l.shuntC (lowMillerCapacitance)
         .seriesR (lowStopperResistance)
         .shuntR (lowGridLeak)
         .shuntC (lowShuntCapacitance)
         .seriesR (lowSeriesResistance)
         .seriesC (lowCouplingCapacitance);
        return l;
    }

    Ladder highBranch()
    {
        Ladder l;
        l.shuntC (highMillerCapacitance)
         .seriesR (highStopperResistance)
         .shuntR (highShuntResistance)
         .seriesC (highSeriesCapacitance);
        return l;
    }

    Ladder outputCoupling()
    {
        Ladder l;
        l.shuntR (outputDividerResistance)
         .seriesC (outputCouplingCapacitance);
        return l;
    }

    // Row m (power of x) of a polynomial, as plain s coefficients.
    const double (&row (const Poly& p, int m))[maxSPower + 1] { return p.c[m]; }
}

void TubeStage::prepare (int fs)
{
    sampleRateInt = fs;
    sampleRate = (double) fs;
    const double rate = sampleRate;
    auto& co = coefficients;
    co.sampleRate = rate;

    feedbackRamp.setup (rate, feedbackRampSeconds);

    // Grid network: grid volts over sample value = referenceVolts q / v, where q carries the
    // factors c3 (the wiper) and s (the coupling capacitor).
    {
        const auto l = gridNetwork();
        double den[gridOrder + 1];
        for (int m = 0; m < 3; ++m)
        {
            bilinear (row (l.v, m), gridOrder, rate, false, den);
            for (int k = 0; k <= gridOrder; ++k)
                co.gridDen[m][k] = den[k];
        }

        // Row m + 1 of q (power c3^(m+1)) is row m of the numerator over c3.
        const Poly numerator = referenceVolts * l.q;
        for (int k = 0; k <= maxSPower; ++k)
            assert (numerator.c[0][k] == 0.0 && numerator.c[3][k] == 0.0);
        double num[gridOrder + 1];
        for (int m = 0; m < 2; ++m)
        {
            bilinear (row (numerator, m + 1), gridOrder, rate, true, num);
            for (int k = 0; k <= gridOrder; ++k)
                co.gridNum[m][k] = num[k];
        }
    }

    // Fixed one-poles of the plate feedback and the coupling to V2.
    {
        const double t = 1.0 / std::tan (feedbackCornerArg / rate);
        co.feedbackGain = feedbackAmount / (t + 1.0);
        co.feedbackPole = (t - 1.0) / (t + 1.0);

        const double t2 = 1.0 / std::tan (couplingCornerArg / rate);
        co.couplingGain = t2 * couplingAmount / (t2 + 1.0);
        co.couplingPole = (t2 - 1.0) / (t2 + 1.0);
    }

    // Cathode shelf.
    {
        const double den = cathodeGamma * rate + cathodeDelta;
        co.cathodeKappa = (cathodeDelta - cathodeGamma * rate) / den;
        co.cathodeB0 = -(cathodeAlpha * rate + cathodeBeta) / den;
        co.cathodeB1 = (cathodeAlpha * rate - cathodeBeta) / den;
    }

    // Fourth-order section.
    {
        const auto l = fourthOrderNetwork();
        bilinear (row (l.q, 0), fourthOrder, rate, false, co.fourthNum);
        bilinear (row (l.v, 0), fourthOrder, rate, false, co.fourthDen);
        const double a0 = co.fourthDen[0];
        for (int k = 0; k <= fourthOrder; ++k)
        {
            co.fourthNum[k] /= a0;
            co.fourthDen[k] /= a0;
        }
    }

    // Output network: (gainLow * low * Dhigh + gainHigh * high * Dlow) * coupling / (Dlow Dhigh Dcoupling).
    {
        const auto low = lowBranch(), high = highBranch(), out = outputCoupling();
        const double cellToOutput = gainCellGain * mixerLoss / referenceVolts;
        const Poly lowNum = cellToOutput * (low.q * high.v * out.q);
        const Poly highNum = cellToOutput * (high.q * low.v * out.q);
        const Poly den = low.v * high.v * out.v;

        double lowCoeffs[outputOrder + 1], highCoeffs[outputOrder + 1];
        bilinear (row (lowNum, 0), outputOrder, rate, true, lowCoeffs);
        bilinear (row (highNum, 0), outputOrder, rate, true, highCoeffs);
        bilinear (row (den, 0), outputOrder, rate, false, co.outputDen);

        const double a0 = co.outputDen[0];
        for (int k = 0; k <= outputOrder; ++k)
        {
            co.outputNumNeutral[k] = lowCoeffs[k] + highCoeffs[k];
            co.outputNumTilt[k] = tiltDepth * (highCoeffs[k] - lowCoeffs[k]);
            co.outputDen[k] /= a0;
        }
        co.outputScale = rate / a0;
    }

    // The new plate value's path through the cathode shelf into the fourth-order section.
    co.plateToFourth = co.cathodeB0 * co.couplingGain;
    co.plateThroughFourth = co.fourthNum[0] * co.plateToFourth;

    // Rows side by side for processSample.
    for (int k = 0; k <= gridOrder; ++k)
    {
        sideBySideRows.gridHigh[k] = BothLanes { { co.gridDen[2][k], co.gridNum[1][k] } };
        sideBySideRows.gridMid[k] = BothLanes { { co.gridDen[1][k], co.gridNum[0][k] } };
    }
    for (int k = 0; k <= fourthOrder; ++k)
        sideBySideRows.fourth[k] = BothLanes { { co.fourthDen[k], co.fourthNum[k] } };
    for (int k = 0; k <= outputOrder; ++k)
        sideBySideRows.output[k] = BothLanes { { co.outputDen[k], co.outputNumNeutral[k] } };

    reset();
}

} // namespace orbiflux
