// One caller of scripts/with-display.sh in the concurrent-callers check: it claims the display
// it was given, waits until every other caller has claimed one, and then checks that its
// display is still its own and still answers.
//
//     orbiflux_display_probe <meeting folder> <number of callers>
//
// It fails when there is no display, no window manager on it, another caller's claim on it,
// or when the server goes away meanwhile (Xlib then ends the process with "X connection to
// ... broken").

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace orbiflux
{

namespace
{
    // The window manager announces itself through this root window property.
    bool windowManagerRuns (Display* display)
    {
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        const auto status = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False,
                                                XA_WINDOW, &type, &format, &count, &remaining, &data);
        const bool found = status == Success && type == XA_WINDOW && count == 1;

        if (data != nullptr)
            XFree (data);

        return found;
    }

    // The process id in the root window's claim property, 0 when there is none.
    long claimOf (Display* display, Atom owner)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        long value = 0;

        if (XGetWindowProperty (display, DefaultRootWindow (display), owner, 0, 1, False, XA_INTEGER,
                                &type, &format, &count, &remaining, &data) == Success
            && type == XA_INTEGER && format == 32 && count == 1)
            value = *reinterpret_cast<long*> (data);

        if (data != nullptr)
            XFree (data);

        return value;
    }

    // The claim: this process's id in a property of the root window. Returns the claim that was
    // there before (0 when none).
    long claim (Display* display, Atom owner, long self)
    {
        XGrabServer (display);
        const auto before = claimOf (display, owner);

        if (before == 0)
            XChangeProperty (display, DefaultRootWindow (display), owner, XA_INTEGER, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (&self), 1);

        XUngrabServer (display);
        XSync (display, False);
        return before;
    }

    std::size_t filesIn (const std::filesystem::path& folder)
    {
        std::size_t count = 0;
        std::error_code error;

        for (auto it = std::filesystem::directory_iterator (folder, error); ! error && it != std::filesystem::directory_iterator(); it.increment (error))
            ++count;

        return count;
    }
}

} // namespace orbiflux

using namespace orbiflux;

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <meeting folder> <number of callers>\n", argv[0]);
        return 2;
    }

    const std::filesystem::path meeting (argv[1]);
    const auto callers = (std::size_t) std::strtoul (argv[2], nullptr, 10);
    const long self = (long) ::getpid();

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        const char* name = std::getenv ("DISPLAY");
        std::fprintf (stderr, "cannot open the display \"%s\"\n", name != nullptr ? name : "");
        return 1;
    }

    const std::string name = DisplayString (display);

    if (! windowManagerRuns (display))
    {
        std::fprintf (stderr, "%s: no window manager\n", name.c_str());
        return 1;
    }

    const auto owner = XInternAtom (display, "ORBIFLUX_DISPLAY_PROBE", False);

    if (const auto other = claim (display, owner, self); other != 0)
    {
        std::fprintf (stderr, "%s: already claimed by process %ld\n", name.c_str(), other);
        return 1;
    }

    std::ofstream (meeting / std::to_string (self)) << name << "\n";

    // Everyone holds a display at the same time: then no two may be the same.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (5);

    while (filesIn (meeting) < callers)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf (stderr, "%s: the other callers did not all get a display within 5 minutes\n", name.c_str());
            return 1;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    if (const auto now = claimOf (display, owner); now != self)
    {
        std::fprintf (stderr, "%s: claimed by process %ld meanwhile\n", name.c_str(), now);
        return 1;
    }

    XCloseDisplay (display);
    std::printf ("%s\n", name.c_str());
    return 0;
}
