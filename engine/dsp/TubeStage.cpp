#include "engine/dsp/TubeStage.h"
#include "engine/dsp/TubeTables.h"
#include "engine/dsp/Lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orbiflux
{

// The per-sample recursion of the stage and the pair. The circuit and how prepare() turns it
// into the coefficients used here are in TubeStageCircuit.cpp.

namespace
{
    // ---- the two lookups and the sweep (the per-sample constants are in TubeStage.h) -------

    using namespace TubeStageConstants;

    constexpr double gridSaturationOffset = 3.0;       // u = |g| / (3 + |g|)
    constexpr int gridSaturationLastPair = TubeTables::gridSaturationSize - 1; // 399: 1.0 from here

    constexpr double plateBiasVolts = 1.581656;              // grid bias of V1
    constexpr double plateQuiescentVolts = 191.42014814814814;
    constexpr int plateLastPair = TubeTables::plateVoltageSize - 1; // 2000
    const double plateBelowRange = (double) TubeTables::plateVoltage[0] - plateQuiescentVolts;
    const double plateAboveRange = (double) TubeTables::plateVoltage[plateLastPair] - plateQuiescentVolts;

    inline double flushTiny (double v) noexcept { return std::abs (v) < tinyState ? 0.0 : v; }

    // Calls f (a.x, b.x) for every state x of two section-state records (of one stage, or of
    // a stage and a pair).
    template <typename A, typename B, typename F>
    void forEachState (A& a, B& b, F&& f)
    {
        for (int k = 0; k < TubeStage::gridOrder; ++k)
            f (a.grid[k], b.grid[k]);
        f (a.firstOrder, b.firstOrder);
        f (a.biquad[0], b.biquad[0]);
        f (a.biquad[1], b.biquad[1]);
        f (a.feedback, b.feedback);
        f (a.plate[0], b.plate[0]);
        f (a.plate[1], b.plate[1]);
        f (a.coupling, b.coupling);
        f (a.cathode, b.cathode);
        for (int k = 0; k < TubeStage::fourthOrder; ++k)
            f (a.fourth[k], b.fourth[k]);
        for (int k = 0; k < TubeStage::outputOrder; ++k)
            f (a.output[k], b.output[k]);
    }

    // The tables' interpolation pairs in double: each entry (minus the quiescent plate voltage
    // for the plate table) and its step to the next, so that a lookup is a single multiply-add,
    // (1 - f) T[i] + f T[i + 1] = T[i] + f (T[i + 1] - T[i]).
    struct InterpolationPairs
    {
        double saturationBase[gridSaturationLastPair], saturationStep[gridSaturationLastPair];
        double plateBase[plateLastPair], plateStep[plateLastPair];

        InterpolationPairs()
        {
            using namespace TubeTables;
            for (int i = 0; i < gridSaturationLastPair; ++i)
            {
                saturationBase[i] = (double) gridSaturation[i];
                saturationStep[i] = (double) gridSaturation[i + 1] - (double) gridSaturation[i];
            }
            for (int i = 0; i < plateLastPair; ++i)
            {
                plateBase[i] = (double) plateVoltage[i] - plateQuiescentVolts;
                plateStep[i] = (double) plateVoltage[i + 1] - (double) plateVoltage[i];
            }
        }
    };

    const InterpolationPairs pairs;

    // Grid saturation: index |g| / (3 + |g|) * 407.88, linear interpolation for pairs 0..398,
    // 1 from index 399 on; the sign of g.
    inline double saturate (double g) noexcept
    {
        const double absG = std::abs (g);
        const double index = absG / (gridSaturationOffset + absG) * TubeTables::gridSaturationIndexScale;
        double magnitude = 1.0;
        if (index < (double) gridSaturationLastPair) // false for NaN too: nothing reads outside the table
        {
            const int i = (int) index;
            magnitude = pairs.saturationBase[i] + (index - i) * pairs.saturationStep[i];
        }
        return std::copysign (magnitude, g);
    }

    // Plate: index (v - bias + 5) * 200 truncated to pairs 0..1999, else the table's end values;
    // relative to the quiescent plate voltage.
    inline double plateLookup (double v) noexcept
    {
        const double index = (v - plateBiasVolts + 5.0) * TubeTables::plateStepsPerVolt;
        if (index > -1.0 && index < (double) plateLastPair)
        {
            const int i = (int) index;
            return pairs.plateBase[i] + (index - i) * pairs.plateStep[i];
        }
        return index >= (double) plateLastPair ? plateAboveRange : plateBelowRange; // NaN: below
    }

}

double TubeStage::gridSaturation (double g) noexcept { return saturate (g); }

double TubeStage::plateVoltage (double v) noexcept { return plateLookup (v); }

void TubeStage::reset() noexcept
{
    feedbackRamp.reset();
    feedbackRamp.target = 1.0f;
    c0 = c1 = c2 = c3 = Control {};
    states = SectionStates<double> {};
    guardCountdown = guardInterval;
    resetControlCache();
}

void TubeStage::clearVanishingStates() noexcept
{
    guardCountdown = guardInterval;
    forEachState (states, states, [] (double& v, double&) { v = flushTiny (v); });
}

// ---- processing ----------------------------------------------------------------------------
//
// One code path serves one stage (lanes of type double) and a left/right pair (two lanes in a
// vector register). The sections run in their usual form to update their states, but the path
// of the new sample through them is folded: from the input to the grid saturation, from there to
// the plate, and from the plate to the output, each linear stretch is one multiply-add of the
// new value onto a sum of last sample's states ("past"). That keeps the chain of dependent
// operations within a sample short, which together with the instruction count is what bounds
// the speed here.
//
// The values that depend on the controls alone (the grid network's leading coefficients and
// its scale, the output network's tilt, level and leading coefficient) come from the control
// cache and are evaluated again only when a control's bits changed since the last sample.
// A pair's section states sit side by side in the pair while it plays: gathering each of them
// from the two stages and scattering it back took about a sixth of the pair's time.

namespace
{
    using Pair = Lanes<double>;
    using PairView = LanesInPlace<double>; // reads a BothLanes in place
    using PairBits = LaneBits<double>;

    // Bitwise equality (so that -0 differs from +0 and a NaN equals itself): the cache is valid
    // exactly when every input of its values is the same.
    inline bool sameBits (double a, double b) noexcept
    {
        std::uint64_t x, y;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return x == y;
    }

    using lanes::sameBits;

#if defined (__GNUC__) || defined (__clang__)
    #define ORBIFLUX_TUBE_RARE __attribute__ ((noinline, cold)) // kept out of the per-sample code
#else
    #define ORBIFLUX_TUBE_RARE
#endif

    // The sweep of clearVanishingStates for one lane of a pair.
    [[maybe_unused]] ORBIFLUX_TUBE_RARE void clearVanishingLane (TubeStagePair& pair, int lane) noexcept
    {
        (lane == 0 ? pair.left : pair.right).guardCountdown = guardInterval;
        forEachState (pair.states, pair.states,
                      [lane] (TubeStage::BothLanes& v, TubeStage::BothLanes&) { v.lane[lane] = flushTiny (v.lane[lane]); });
    }

    constexpr TubeStage::Control TubeStage::* controlMembers[] = { &TubeStage::c0, &TubeStage::c1, &TubeStage::c2, &TubeStage::c3 };

    // Access to a stage's fields, or for two lanes to the pair's, as lanes. Each stage keeps its
    // own feedback ramp and sweep countdown.
    template <int lanes>
    struct Stages
    {
        using V = std::conditional_t<lanes == 1, double, Pair>;
        TubeStage* s[(size_t) lanes];
        TubeStagePair* pair = nullptr; // two lanes only

        static V make (double a, double b) { if constexpr (lanes == 1) { (void) b; return a; } else return V { a, b }; }
        static double lane (const V& v, int i) { if constexpr (lanes == 1) { (void) i; return v; } else return v[i]; }

        // The control values c0..c3 and their per-sample inputs: each stage's own, or for two
        // lanes the pair's, side by side.
        V control (int k) const
        {
            if constexpr (lanes == 1)
                return (s[0]->*controlMembers[k]).previous;
            else
                return value (pair->controls[k]);
        }

        V input (int k) const
        {
            if constexpr (lanes == 1)
                return s[0]->controlInput[k];
            else
                return value (pair->controlInput[k]);
        }

        void setControl (int k, V v) const
        {
            if constexpr (lanes == 1)
                (s[0]->*controlMembers[k]).current = (s[0]->*controlMembers[k]).previous = v;
            else
                store (pair->controls[k], v);
        }

        auto& states() const
        {
            if constexpr (lanes == 1)
                return s[0]->states;
            else
                return pair->states;
        }

        // The sweep of vanishing states for lane i (see clearVanishingStates).
        void clearVanishingStates (int i) const
        {
            if constexpr (lanes == 1)
                s[0]->clearVanishingStates();
            else
                clearVanishingLane (*pair, i);
        }

        // Coefficients depend on the sample rate only, which all lanes share: for two lanes
        // they are read doubled up, so that no shuffles are needed to use them.
        const auto& shared() const
        {
            if constexpr (lanes == 1)
                return s[0]->coefficients;
            else
                return pair->coefficients;
        }

        auto& cache() const
        {
            if constexpr (lanes == 1)
                return s[0]->controlCache;
            else
                return pair->controlCache;
        }

        static V value (double d) { return d; }
        static V value (const TubeStage::BothLanes& d)
        {
            return *reinterpret_cast<const PairView*> (d.lane);
        }

        static void store (double& d, V v) { d = v; }
        static void store (TubeStage::BothLanes& d, V v)
        {
            *reinterpret_cast<PairView*> (d.lane) = v;
        }
    };

    // The grid network's values for the drive c3: its leading coefficients, the reciprocal of
    // the leading denominator coefficient, and the output scale (that reciprocal times c3 * fs).
    template <int lanes>
    void updateDriveValues (const Stages<lanes>& st, typename Stages<lanes>::V c3) noexcept
    {
        using V = typename Stages<lanes>::V;
        const auto& k = st.shared();
        auto& cache = st.cache();
        auto K = [] (const auto& coefficient) { return Stages<lanes>::value (coefficient); };

        const V a0 = K (k.gridDen[0][0]) + c3 * (K (k.gridDen[1][0]) + c3 * K (k.gridDen[2][0]));
        const V b0 = K (k.gridNum[0][0]) + c3 * K (k.gridNum[1][0]);
        const V inverseA0 = 1.0 / a0;
        const V scale = inverseA0 * c3 * K (k.sampleRate);
        Stages<lanes>::store (cache.drive, c3);
        Stages<lanes>::store (cache.gridInverseA0, inverseA0);
        Stages<lanes>::store (cache.gridB0, b0);
        Stages<lanes>::store (cache.gridScale, scale);
        Stages<lanes>::store (cache.gridScaleB0, scale * b0);
    }

    // The output network's values for c0, c1, c2. The tilt moves the two gain cells in opposite
    // directions: numerator = neutral + tilt * tilted; output times c1 and fs over the leading
    // coefficient.
    template <int lanes>
    void updateOutputValues (const Stages<lanes>& st, typename Stages<lanes>::V c0,
                             typename Stages<lanes>::V c1, typename Stages<lanes>::V c2) noexcept
    {
        using V = typename Stages<lanes>::V;
        const auto& k = st.shared();
        auto& cache = st.cache();
        auto K = [] (const auto& coefficient) { return Stages<lanes>::value (coefficient); };

        const V tilt = 4.0 * c2 * (1.0 - c2) - c0 * (1.0 / harmonicFullSwing);
        const V level = c1 * K (k.outputScale);
        const V outputB0 = (K (k.outputNumNeutral[0]) + tilt * K (k.outputNumTilt[0])) * level;
        Stages<lanes>::store (cache.tiltControl, c0);
        Stages<lanes>::store (cache.levelControl, c1);
        Stages<lanes>::store (cache.harmonicControl, c2);
        Stages<lanes>::store (cache.tilt, tilt);
        Stages<lanes>::store (cache.level, level);
        Stages<lanes>::store (cache.outputB0, outputB0);
        Stages<lanes>::store (cache.outputPlateGain, outputB0 * K (k.plateThroughFourth));
    }

    // Two sums over the same n past states s[0..n-1] (s[0] the newest), one per lane, with
    // rows[k] holding both sums' coefficients of s[k - 1]: each lane adds up its products from
    // the oldest state to the newest, exactly as a sum of its own.
    template <size_t n>
    Pair sumsSideBySide (const TubeStage::BothLanes* rows, const double (&s)[n]) noexcept
    {
        auto row = [rows] (size_t k) { return *reinterpret_cast<const PairView*> (rows[k].lane); };
        Pair sum = row (n) * Pair { s[n - 1], s[n - 1] };
        for (size_t k = n - 1; k >= 1; --k)
            sum = sum + row (k) * Pair { s[k - 1], s[k - 1] };
        return sum;
    }

    // The two lookups for two lanes: the index arithmetic and the interpolation in vector
    // registers, the table reads per lane. Lane by lane the same operations as saturate and
    // plateLookup, so the results are the same to the bit.
    Pair saturatePair (Pair g) noexcept
    {
        const PairBits signBit = { (long long) 0x8000000000000000ull, (long long) 0x8000000000000000ull };
        const Pair absG = (Pair) ((PairBits) g & ~signBit);
        const Pair index = absG / (gridSaturationOffset + absG) * TubeTables::gridSaturationIndexScale;
        Pair base = { 1.0, 1.0 }, step = { 0.0, 0.0 }, fraction = { 0.0, 0.0 };
        for (int lane = 0; lane < 2; ++lane)
        {
            if (index[lane] < (double) gridSaturationLastPair)
            {
                const int i = (int) index[lane];
                base[lane] = pairs.saturationBase[i];
                step[lane] = pairs.saturationStep[i];
                fraction[lane] = index[lane] - i;
            }
        }
        const Pair magnitude = base + fraction * step;
        return (Pair) ((PairBits) magnitude | ((PairBits) g & signBit));
    }

    Pair plateLookupPair (Pair v) noexcept
    {
        const Pair index = (v - plateBiasVolts + 5.0) * TubeTables::plateStepsPerVolt;
        Pair base = { 0.0, 0.0 }, step = { 0.0, 0.0 }, fraction = { 0.0, 0.0 };
        for (int lane = 0; lane < 2; ++lane)
        {
            const double p = index[lane];
            if (p > -1.0 && p < (double) plateLastPair)
            {
                const int i = (int) p;
                base[lane] = pairs.plateBase[i];
                step[lane] = pairs.plateStep[i];
                fraction[lane] = p - i;
            }
            else
            {
                base[lane] = p >= (double) plateLastPair ? plateAboveRange : plateBelowRange;
            }
        }
        return base + fraction * step;
    }

    template <int lanes>
    void process (const Stages<lanes>& st, const float* input, float* output) noexcept
    {
        using V = typename Stages<lanes>::V;
        const auto& k = st.shared();
        const auto& cache = st.cache();
        auto& S = st.states();
        auto K = [] (const auto& coefficient) { return Stages<lanes>::value (coefficient); };
        auto put = [] (auto& state, V v) { Stages<lanes>::store (state, v); };

        // Controls: c = 0.993 c + input.
        const V c0 = controlSmoothing * st.control (0) + st.input (0);
        const V c1 = controlSmoothing * st.control (1) + st.input (1);
        const V c2 = controlSmoothing * st.control (2) + st.input (2);
        const V c3 = controlSmoothing * st.control (3) + st.input (3);
        const V x = Stages<lanes>::make ((double) input[0], (double) input[lanes - 1]);

        if (! sameBits (c3, K (cache.drive)))
            updateDriveValues (st, c3);
        if (! (sameBits (c0, K (cache.tiltControl)) && sameBits (c1, K (cache.levelControl)) && sameBits (c2, K (cache.harmonicControl))))
            updateOutputValues (st, c0, c1, c2);

        // Grid network (direct form II): every coefficient a polynomial in the drive c3, so each
        // sum over past states is taken per power of c3 and put together in Horner form. The
        // output is divided by the leading denominator coefficient and multiplied by c3 and fs.
        const V gs0 = K (S.grid[0]), gs1 = K (S.grid[1]), gs2 = K (S.grid[2]), gs3 = K (S.grid[3]);
        auto pastSum = [&] (const auto& p) { return K (p[4]) * gs3 + K (p[3]) * gs2 + K (p[2]) * gs1 + K (p[1]) * gs0; };
        V feedback, numeratorPast;
        if constexpr (lanes == 1)
        {
            // One stage: the c3 and c3^2 rows of the denominator share the lanes with the
            // numerator's rows, and so does the first Horner step.
            const auto& rows = st.s[0]->sideBySideRows;
            const double past[] = { gs0, gs1, gs2, gs3 };
            const Pair horner = sumsSideBySide (rows.gridMid, past) + Pair { c3, c3 } * sumsSideBySide (rows.gridHigh, past);
            feedback = pastSum (k.gridDen[0]) + c3 * horner[0];
            numeratorPast = horner[1];
        }
        else
        {
            feedback = pastSum (k.gridDen[0]) + c3 * (pastSum (k.gridDen[1]) + c3 * pastSum (k.gridDen[2]));
            numeratorPast = pastSum (k.gridNum[0]) + c3 * pastSum (k.gridNum[1]);
        }
        const V inverseA0 = K (cache.gridInverseA0);
        const V b0 = K (cache.gridB0);
        const V gridW = x - feedback * inverseA0;
        const V g = K (cache.gridScaleB0) * x + K (cache.gridScale) * (numeratorPast - b0 * (feedback * inverseA0)); // = scale (b0 w + past)
        put (S.grid[3], gs2);
        put (S.grid[2], gs1);
        put (S.grid[1], gs0);
        put (S.grid[0], gridW);

        V saturated;
        if constexpr (lanes == 1)
            saturated = saturate (g);
        else
            saturated = saturatePair (g);

        // Fixed first-order section (direct form II, m = s - pole m1, w = gain (m + m1)), fixed
        // biquad (e = w - a1 e1 - a2 e2, out = e + 2 e1 + e2) and the plate feedback low-pass.
        const V m1 = K (S.firstOrder);
        const V e1 = K (S.biquad[0]), e2 = K (S.biquad[1]);
        const V p1 = K (S.plate[0]), p2 = K (S.plate[1]);
        const V q = (K (k.feedbackGain) * p2 + K (k.feedbackPole) * K (S.feedback)) + K (k.feedbackGain) * p1;
        V h;
        if constexpr (lanes == 1)
            h = (double) st.s[0]->feedbackRamp.step();
        else
            h = V { (double) st.s[0]->feedbackRamp.step(), (double) st.s[1]->feedbackRamp.step() };
        const V biquadPast = (smoothingGain * (1.0 - smoothingPole)) * m1 - biquadA2 * e2 - biquadA1 * e1;
        const V smoothedPast = biquadPast + 2.0 * e1 + e2;
        const V v = (plateInputGain * smoothingGain) * saturated + (plateInputGain * smoothedPast + h * q);

        put (S.firstOrder, saturated - smoothingPole * m1);
        put (S.biquad[1], e1);
        put (S.biquad[0], smoothingGain * saturated + biquadPast);
        put (S.feedback, q);

        // Plate.
        V plate;
        if constexpr (lanes == 1)
            plate = plateLookup (v);
        else
            plate = plateLookupPair (v);
        put (S.plate[1], p1);
        put (S.plate[0], plate);

        // Coupling high-pass into V2 (y = gain (P - P1) + pole y1), V2's cathode shelf
        // (u = y - kappa u1, z = b0 u + b1 u1), the fourth-order section and the output network.
        const V y1 = K (S.coupling), u1 = K (S.cathode);
        const V yPast = K (k.couplingPole) * y1 - K (k.couplingGain) * p1;
        const V uPast = yPast - K (k.cathodeKappa) * u1;
        const V zPast = K (k.cathodeB0) * uPast + K (k.cathodeB1) * u1;

        const V f0 = K (S.fourth[0]), f1 = K (S.fourth[1]), f2 = K (S.fourth[2]), f3 = K (S.fourth[3]);
        V fourthFeedback, fourthPast;
        if constexpr (lanes == 1)
        {
            const double past[] = { f0, f1, f2, f3 };
            const Pair sums = sumsSideBySide (st.s[0]->sideBySideRows.fourth, past);
            fourthFeedback = sums[0];
            fourthPast = sums[1];
        }
        else
        {
            fourthFeedback = K (k.fourthDen[4]) * f3 + K (k.fourthDen[3]) * f2 + K (k.fourthDen[2]) * f1 + K (k.fourthDen[1]) * f0;
            fourthPast = K (k.fourthNum[4]) * f3 + K (k.fourthNum[3]) * f2 + K (k.fourthNum[2]) * f1 + K (k.fourthNum[1]) * f0;
        }
        const V fourthWPast = zPast - fourthFeedback;

        const V o0 = K (S.output[0]), o1 = K (S.output[1]), o2 = K (S.output[2]);
        const V o3 = K (S.output[3]), o4 = K (S.output[4]), o5 = K (S.output[5]);
        auto outputSum = [&] (const auto& p)
        {
            return K (p[6]) * o5 + K (p[5]) * o4 + K (p[4]) * o3 + K (p[3]) * o2 + K (p[2]) * o1 + K (p[1]) * o0;
        };
        V outputFeedback, neutralPast;
        if constexpr (lanes == 1)
        {
            const double past[] = { o0, o1, o2, o3, o4, o5 };
            const Pair sums = sumsSideBySide (st.s[0]->sideBySideRows.output, past);
            outputFeedback = sums[0];
            neutralPast = sums[1];
        }
        else
        {
            outputFeedback = outputSum (k.outputDen);
            neutralPast = outputSum (k.outputNumNeutral);
        }
        const V outputPast = (neutralPast + K (cache.tilt) * outputSum (k.outputNumTilt)) * K (cache.level);

        // The new plate value reaches the fourth-order section's state as b0 * gain * P, and the
        // output as outputB0 * n0 times that.
        const V plateToFourth = K (k.plateToFourth);
        const V outPast = K (cache.outputB0) * ((K (k.fourthNum[0]) * fourthWPast + fourthPast) - outputFeedback) + outputPast;
        const V out = K (cache.outputPlateGain) * plate + outPast;

        const V y = K (k.couplingGain) * plate + yPast;
        const V fw = plateToFourth * plate + fourthWPast;
        put (S.coupling, y);
        put (S.cathode, y - K (k.cathodeKappa) * u1);
        put (S.fourth[3], f2);
        put (S.fourth[2], f1);
        put (S.fourth[1], f0);
        put (S.fourth[0], fw);
        put (S.output[5], o4);
        put (S.output[4], o3);
        put (S.output[3], o2);
        put (S.output[2], o1);
        put (S.output[1], o0);
        put (S.output[0], (K (k.fourthNum[0]) * fw + fourthPast) - outputFeedback);

        st.setControl (0, c0);
        st.setControl (1, c1);
        st.setControl (2, c2);
        st.setControl (3, c3);

        for (int i = 0; i < lanes; ++i)
        {
            output[i] = (float) flushTiny (Stages<lanes>::lane (out, i));
            if (--st.s[i]->guardCountdown <= 0)
                st.clearVanishingStates (i);
        }
    }
}

void TubeStage::resetControlCache() noexcept
{
    // Evaluated for the controls as they stand, so that every cache entry matches its key.
    const Stages<1> one { { this } };
    updateDriveValues (one, c3.previous);
    updateOutputValues (one, c0.previous, c1.previous, c2.previous);
}

float TubeStage::processSample (float input) noexcept
{
    float output;
    process (Stages<1> { { this } }, &input, &output);
    return output;
}

// ---- the pair ------------------------------------------------------------------------------

void TubeStagePair::prepare (int fs)
{
    left.prepare (fs);
    right.prepare (fs);

    // The coefficients depend on the rate alone: both lanes hold the same values.
    constexpr size_t count = sizeof (TubeStage::Coefficients<double>) / sizeof (double);
    static_assert (sizeof (TubeStage::Coefficients<BothLanes>) == count * sizeof (BothLanes), "coefficients are plain doubles");
    const auto* from = reinterpret_cast<const double*> (&left.coefficients);
    auto* to = reinterpret_cast<BothLanes*> (&coefficients);
    for (size_t i = 0; i < count; ++i)
        to[i] = BothLanes { { from[i], from[i] } };

    gather();
    resetControlCache();
}

void TubeStagePair::reset() noexcept
{
    left.reset();
    right.reset();
    gather();
    resetControlCache();
}

void TubeStagePair::setControlInput (int k, double bothChannels) noexcept
{
    Stages<2>::store (controlInput[k], Pair { bothChannels, bothChannels });
}

void TubeStagePair::resetControlCache() noexcept
{
    const Stages<2> both { { &left, &right }, this };
    updateDriveValues (both, both.control (3));
    updateOutputValues (both, both.control (0), both.control (1), both.control (2));
}

void TubeStagePair::gather() noexcept
{
    forEachState (states, left.states, [] (BothLanes& p, const double& v) { p.lane[0] = v; });
    forEachState (states, right.states, [] (BothLanes& p, const double& v) { p.lane[1] = v; });
    for (int k = 0; k < 4; ++k)
        controls[k] = BothLanes { { (left.*controlMembers[k]).previous, (right.*controlMembers[k]).previous } };
    sideBySide = true;
}

void TubeStagePair::scatter() noexcept
{
    forEachState (states, left.states, [] (const BothLanes& p, double& v) { v = p.lane[0]; });
    forEachState (states, right.states, [] (const BothLanes& p, double& v) { v = p.lane[1]; });
    for (int k = 0; k < 4; ++k)
    {
        auto& l = left.*controlMembers[k];
        auto& r = right.*controlMembers[k];
        l.current = l.previous = controls[k].lane[0];
        r.current = r.previous = controls[k].lane[1];
    }
    sideBySide = false;
}

void TubeStagePair::process (float& l, float& r) noexcept
{
    if (! sideBySide)
        gather();

    const float input[2] = { l, r };
    float output[2];
    orbiflux::process (Stages<2> { { &left, &right }, this }, input, output);
    l = output[0];
    r = output[1];
}

float TubeStagePair::processLeft (float x) noexcept
{
    if (sideBySide)
        scatter();
    return left.processSample (x);
}

} // namespace orbiflux
