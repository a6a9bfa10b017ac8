#pragma once

// What the X server shows of this process: its windows that are mapped with all their
// ancestors (viewable), found through a connection of the test's own, so that a window JUCE
// thinks hidden but the server shows still counts. JUCE marks its windows with _NET_WM_PID.

#include <juce_core/juce_core.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <vector>

namespace orbiflux
{

namespace x11test
{
    struct ShownWindow
    {
        Window id = 0;
        juce::String name;
        int width = 0, height = 0;
    };

    // Windows vanish while the tree is walked; X then answers BadWindow, which Xlib's default
    // handler would end the process for.
    inline int ignoreXError (Display*, XErrorEvent*) { return 0; }

    class Connection
    {
    public:
        Connection() : display (XOpenDisplay (nullptr)) {}
        ~Connection()   { if (display != nullptr) XCloseDisplay (display); }

        bool isOpen() const noexcept { return display != nullptr; }

        std::vector<ShownWindow> windowsShownByThisProcess()
        {
            std::vector<ShownWindow> found;

            if (display == nullptr)
                return found;

            const auto previous = XSetErrorHandler (ignoreXError);
            const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);

            if (pidAtom != None)
                collect (DefaultRootWindow (display), pidAtom, found);

            XSync (display, False);
            XSetErrorHandler (previous);
            return found;
        }

        // The colour of one pixel of a window, 0xRRGGBB; 0 when it cannot be read.
        juce::uint32 pixelOf (Window window, int x, int y)
        {
            const auto previous = XSetErrorHandler (ignoreXError);
            juce::uint32 colour = 0;

            if (auto* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap))
            {
                colour = (juce::uint32) XGetPixel (image, 0, 0) & 0xffffffu;
                XDestroyImage (image);
            }

            XSync (display, False);
            XSetErrorHandler (previous);
            return colour;
        }

        // A picture of part of a window as the server shows it (children included); an empty
        // picture when it cannot be read.
        juce::Image imageOf (Window window, juce::Rectangle<int> area)
        {
            const auto previous = XSetErrorHandler (ignoreXError);
            juce::Image picture;

            if (auto* image = XGetImage (display, window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                         (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
            {
                picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

                for (int y = 0; y < area.getHeight(); ++y)
                    for (int x = 0; x < area.getWidth(); ++x)
                        picture.setPixelAt (x, y, juce::Colour ((juce::uint32) XGetPixel (image, x, y) | 0xff000000u));

                XDestroyImage (image);
            }

            XSync (display, False);
            XSetErrorHandler (previous);
            return picture;
        }

    private:
        void collect (Window window, Atom pidAtom, std::vector<ShownWindow>& found)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
                return;

            if (ownerPid (window, pidAtom) == (unsigned long) ::getpid())
            {
                ShownWindow shown;
                shown.id = window;
                shown.width = attributes.width;
                shown.height = attributes.height;

                shown.name = nameOf (window);

                found.push_back (shown);
            }

            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return;

            for (unsigned int i = 0; i < count; ++i)
                collect (children[i], pidAtom, found);

            if (children != nullptr)
                XFree (children);
        }

        // WM_NAME as JUCE sets it: UTF-8 text.
        juce::String nameOf (Window window)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            juce::String name;

            if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format,
                                    &items, &remaining, &data) == Success && data != nullptr)
            {
                if (format == 8)
                    name = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);

                XFree (data);
            }

            return name;
        }

        unsigned long ownerPid (Window window, Atom pidAtom)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            unsigned long pid = 0;

            if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                    &items, &remaining, &data) == Success && data != nullptr)
            {
                if (type == XA_CARDINAL && format == 32 && items == 1)
                    pid = *reinterpret_cast<unsigned long*> (data);

                XFree (data);
            }

            return pid;
        }

        Display* display = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Connection)
    };
}

} // namespace orbiflux
