#pragma once

namespace orbiflux
{

// Trapezoidal (zero-delay feedback) state-variable filter; the rotary model's crossover.
struct StateVariableFilter
{
    static constexpr int lowPass = 9;
    static constexpr int highPass = 10;
    static constexpr double crossoverHz = 800.0;
    static constexpr double damping = 2.0; // Q = 0.5

    int type = 0;
    double sampleRate = 44100.0;
    double ic1 = 0.0, ic2 = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 0.0, m1 = 0.0, m2 = 0.0;
    double lastBand = 0.0, lastLow = 0.0;
    double cutoff = 0.0;
    double maxCutoff = 0.0;

    // Sample rate, zeroed state and a maximum cutoff of 0.43 * fs.
    void prepare (double fs) noexcept;

    // Zeroed integrators and outputs; rate and coefficients stay.
    void reset() noexcept;

    // lowPass or highPass: the cutoff is min(ceiling, 800 Hz), the ceiling being maxCutoff
    // below 44.1 kHz and 19 kHz otherwise. The integrator states are left alone. Other
    // values keep the previous output mix.
    void setType (int newType) noexcept;

    // One trapezoidal tick; the states are rounded so that they never decay into denormals.
    double processSample (double x) noexcept;
};

} // namespace orbiflux
