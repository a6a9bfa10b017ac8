#include "engine/dsp/LfoTables.h"

#include <cmath>
#include "engine/dsp/Pi.h"

namespace orbiflux
{

namespace
{
    using orbiflux::pi, orbiflux::twoPi;

    // Smooth square: a one-pole glide of 0.5 % per entry towards the square's level.
    constexpr float smoothSquareGlide = 0.005f;
}

const LfoTables& LfoTables::shared()
{
    static const LfoTables tables;
    return tables;
}

LfoTables::LfoTables()
{
    constexpr int n = length;
    constexpr int half = n / 2;
    constexpr int quarter = n / 4;
    constexpr double step = 1.0 / n;

    double* sineTable = shape[sine];
    double* blipDownTable = shape[blipDown];
    float smoothState = 0.0f; // deliberately single precision: the table's values follow it

    for (int i = 0; i < n; ++i)
    {
        const double p = i * step;

        sineTable[i] = std::sin (p * twoPi);
        shape[cosine][i] = std::cos (p * twoPi);

        if (i < quarter)
            shape[triangle][i] = i * (1.0 / quarter);
        else if (i < half + quarter)
            shape[triangle][i] = 1.0 - (i - quarter) * (2.0 / half);
        else
            shape[triangle][i] = (i - (half + quarter)) * (1.0 / quarter) - 1.0;

        // The second half starts one entry early, so the saw never touches -1 or +1.
        shape[rampUp][i] = i < half ? i * (1.0 / half)
                                    : (i - (half - 1)) * (1.0 / half) - 1.0;
        shape[rampDown][i] = -shape[rampUp][i];

        shape[square][i] = i < half ? 1.0 : -1.0;

        smoothState = ((float) shape[square][i] - smoothState) * smoothSquareGlide + smoothState;
        shape[smoothSquare][i] = (double) smoothState;

        blipDownTable[i] = 2.0 * std::sin (p * pi) / (p * pi) - 1.0;
    }

    blipDownTable[0] = 0.0; // sin(x)/x is 0/0 there

    for (int k = 0; k < n; ++k)
        shape[blipUp][k] = blipDownTable[n - 1 - k];
}

} // namespace orbiflux
