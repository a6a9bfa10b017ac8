#pragma once

namespace orbiflux
{

// The modulation oscillator's nine bipolar wave shapes, one cycle each. They depend on
// nothing but their length, so they are computed once per process (on first use, safely
// from any thread) and every oscillator of every instance reads the same copy.
struct LfoTables
{
    static constexpr int length = 4096;   // entries per cycle
    static constexpr int numShapes = 9;

    enum Shape
    {
        sine = 0, cosine, triangle, rampUp, rampDown, square, smoothSquare, blipDown, blipUp
    };

    double shape[numShapes][length];

    static const LfoTables& shared();

    LfoTables (const LfoTables&) = delete;
    LfoTables& operator= (const LfoTables&) = delete;

private:
    LfoTables();
};

} // namespace orbiflux
