#pragma once

// The circle constant, once for the whole project. Float code converts it where it needs
// it: (float) twoPi is the float nearest 2 pi, 6.2831855f.
namespace orbiflux
{
    inline constexpr double pi = 3.141592653589793;
    inline constexpr double twoPi = 2.0 * pi;
}
