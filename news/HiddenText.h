#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstddef>
#include <cstdint>

namespace orbiflux
{
    // Texts the program keeps out of a plain scan of its binary (the news service's address,
    // endpoint and this plug-in's tag there). This only keeps them from showing up as
    // readable strings: it is no protection for a secret, and no secret is kept this way.
    template <size_t N>
    class HiddenText
    {
    public:
        constexpr explicit HiddenText (const char (&text)[N]) : stored {}
        {
            for (size_t i = 0; i < N; ++i)
                stored[i] = (char) (text[i] ^ keyAt (i));
        }

        juce::String reveal() const
        {
            std::array<char, N> plain {};

            for (size_t i = 0; i < N; ++i)
                plain[i] = (char) (stored[i] ^ keyAt (i));

            return juce::String::fromUTF8 (plain.data(), (int) N - 1);
        }

    private:
        static constexpr char keyAt (size_t i)
        {
            return (char) (0x5a ^ (std::uint8_t) (i * 29u + 7u));
        }

        std::array<char, N> stored;
    };

    template <size_t N>
    constexpr HiddenText<N> hide (const char (&text)[N])
    {
        return HiddenText<N> (text);
    }
}
