#include "plugin/X11Atoms.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#if defined (__linux__) || defined (__FreeBSD__)
 #include <dlfcn.h>
#endif

namespace orbiflux
{
   #if defined (__linux__) || defined (__FreeBSD__)
    namespace
    {
        // libX11 is loaded at run time, as JUCE does, so that the plug-in still loads where
        // there is no X at all.
        class AtomKeeper
        {
        public:
            AtomKeeper()
            {
                const char* displayName = std::getenv ("DISPLAY");

                if (displayName == nullptr || *displayName == 0)
                    return;

                library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

                if (library == nullptr)
                    return;

                using OpenDisplay = void* (*) (const char*);
                using InternAtom = unsigned long (*) (void*, const char*, int);
                const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
                const auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
                closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));

                if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
                    return;

                display = openDisplay (displayName);

                // XInternAtom waits for the server's answer: the names exist when it returns.
                if (display != nullptr)
                    for (const auto* name : { "WM_PROTOCOLS", "WM_STATE" })
                        internAtom (display, name, 0);
            }

            ~AtomKeeper()
            {
                if (display != nullptr)
                    closeDisplay (display);

                if (library != nullptr)
                    dlclose (library);
            }

        private:
            using CloseDisplay = int (*) (void*);

            void* library = nullptr;
            void* display = nullptr;
            CloseDisplay closeDisplay = nullptr;
        };
    }

    void ensureWindowManagerAtoms()
    {
        static std::once_flag once;
        static std::unique_ptr<AtomKeeper> keeper;
        std::call_once (once, [] { keeper = std::make_unique<AtomKeeper>(); });
    }

    namespace
    {
        // As the program or library loads, before anything can open JUCE's display.
        [[maybe_unused]] const bool madeAtLoad = (ensureWindowManagerAtoms(), true);
    }
   #else
    void ensureWindowManagerAtoms() {}
   #endif
}
