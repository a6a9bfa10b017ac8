#pragma once

#include <cstdint>

// The one vector type of the engine's side-by-side code: a 128-bit register of lanes (four
// floats or two doubles) in GCC and Clang vector extensions. Every lane does plain IEEE
// arithmetic of its own, so a lane gives to the bit what the same operations on one value
// give; the lanes only let the compiler use vector registers on any target.
//
// A few operations are spelled with SSE intrinsics where the plain form compiles badly. They
// are used where SSE2 is there, unless ORBIFLUX_NO_SSE is defined: that builds the portable
// forms, the ones a target without SSE uses, so that they can be tested on this one.

#if ! (defined (__GNUC__) || defined (__clang__))
 #error "The engine's vector code is written in GCC/Clang vector extensions."
#endif

#if ! defined (ORBIFLUX_NO_SSE) && (defined (__SSE2__) || defined (_M_X64))
 #include <emmintrin.h>
 #define ORBIFLUX_SSE 1
#else
 #define ORBIFLUX_SSE 0
#endif

namespace orbiflux
{

namespace lanes
{
    template <typename T> struct Register;

    template <> struct Register<float>
    {
        using Type = float __attribute__ ((vector_size (16)));
        using Bits = std::int32_t __attribute__ ((vector_size (16)));
        using InPlace = float __attribute__ ((vector_size (16), may_alias));
    };

    template <> struct Register<double>
    {
        using Type = double __attribute__ ((vector_size (16)));
        using Bits = long long __attribute__ ((vector_size (16)));
        using InPlace = double __attribute__ ((vector_size (16), may_alias));
    };
}

// A register of lanes of T; LaneBits is the same register seen as integers (comparisons give
// -1 in a lane where they hold, 0 where not); LanesInPlace reads or writes lanes kept in an
// array of T without copying them out.
template <typename T> using Lanes = typename lanes::Register<T>::Type;
template <typename T> using LaneBits = typename lanes::Register<T>::Bits;
template <typename T> using LanesInPlace = typename lanes::Register<T>::InPlace;

namespace lanes
{
    constexpr int floatLanes = 4;

    inline Lanes<float> splat (float v) noexcept { return Lanes<float> { v, v, v, v }; }

    inline Lanes<float> maximum (Lanes<float> a, Lanes<float> b) noexcept // b where a is NaN
    {
       #if ORBIFLUX_SSE
        return _mm_max_ps (a, b);
       #else
        return a > b ? a : b;
       #endif
    }

    inline Lanes<float> minimum (Lanes<float> a, Lanes<float> b) noexcept // b where a is NaN
    {
       #if ORBIFLUX_SSE
        return _mm_min_ps (a, b);
       #else
        return a < b ? a : b;
       #endif
    }

    // { x[a], x[b], y[c], y[d] }
    template <int a, int b, int c, int d>
    inline Lanes<float> shuffle (Lanes<float> x, Lanes<float> y) noexcept
    {
       #if ORBIFLUX_SSE
        return _mm_shuffle_ps (x, y, _MM_SHUFFLE (d, c, b, a));
       #else
        return Lanes<float> { x[a], x[b], y[c], y[d] };
       #endif
    }

    inline bool allLanes (LaneBits<float> mask) noexcept
    {
       #if ORBIFLUX_SSE
        return _mm_movemask_ps ((__m128) mask) == 0xf;
       #else
        return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
       #endif
    }

    // Bitwise equality of every lane (so that -0 differs from +0 and a NaN equals itself).
    inline bool sameBits (Lanes<double> a, Lanes<double> b) noexcept
    {
        const LaneBits<double> difference = (LaneBits<double>) a ^ (LaneBits<double>) b;
        return (difference[0] | difference[1]) == 0;
    }
}

} // namespace orbiflux
