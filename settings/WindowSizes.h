#pragma once

// The editor window's sizes, where every layer that keeps a size can read them: the settings
// file (the size kept for "Save GUI Size"), the processor (the last editor's size in the
// host's saved state) and the panel, which offers the three in its logo menu and keeps the
// window between the smallest and the largest (editor/PanelLayout.h). No JUCE types, so that
// reading them draws nothing else in.

namespace orbiflux
{
    struct WindowSize
    {
        int width, height;
    };

    constexpr WindowSize smallWindow { 640, 256 };
    constexpr WindowSize defaultWindow { 960, 385 };
    constexpr WindowSize bigWindow { 1440, 577 };
    constexpr WindowSize windowSizes[] = { smallWindow, defaultWindow, bigWindow };
}
