#pragma once

namespace orbiflux
{
    // On an X display without a window manager (a bare Xvfb, a kiosk session, a remote X
    // server) some atoms exist only once a window manager has made them: WM_PROTOCOLS and
    // WM_STATE. JUCE 7's X11 code looks them up without creating them, once, and then sends
    // property requests with atom None for every window it makes: X answers BadAtom, and a
    // process that keeps Xlib's default error handler (most plug-in hosts, the build's LV2
    // step) ends on the spot.
    //
    // This creates both names on the display DISPLAY names, so JUCE finds them; they mean
    // nothing until a window manager uses them. It keeps its connection open until the
    // library is unloaded, as a server with no client left would forget them. It runs as the
    // program or library that links it loads, before anything can open JUCE's display, and
    // may be called again (it works only once); it does nothing without DISPLAY or libX11.
    void ensureWindowManagerAtoms();
}
