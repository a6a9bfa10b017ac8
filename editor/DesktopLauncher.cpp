#include "editor/DesktopLauncher.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <signal.h>
 #include <string>
 #include <vector>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

// On Linux and BSD the desktop's opener (xdg-open and friends) is started by the code below;
// elsewhere JUCE's calls into the system open links and folders.
#if JUCE_LINUX || JUCE_BSD
 #define ORBIFLUX_OWN_DESKTOP_LAUNCH 1
#else
 #define ORBIFLUX_OWN_DESKTOP_LAUNCH 0
#endif

namespace orbiflux
{
    namespace
    {
        // Unreserved and reserved URL characters, without those a shell acts on inside double
        // quotes ($ and `): some desktops' openers pass the link on through one. Everything
        // else is percent-encoded.
        bool isPlainLinkCharacter (juce::uint8 c)
        {
            return juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) c)
                || juce::String ("-._~:/?#[]@!&'()*+,;=%").containsChar ((juce::juce_wchar) c);
        }

        DesktopLauncher::Capture* installedCapture = nullptr;

       #if ORBIFLUX_OWN_DESKTOP_LAUNCH
        // Programs that open a web link, best first: the desktop's own opener, then Debian's
        // choice of browser, then two common browsers.
        const juce::StringArray browserPrograms { "xdg-open", "x-www-browser", "firefox", "chromium" };

        bool startFirstOf (const juce::StringArray& programs, const juce::String& argument)
        {
            for (const auto& name : programs)
            {
                const auto program = DesktopLauncher::findProgram (name);

                if (program != juce::File())
                    return DesktopLauncher::startDetached ({ program.getFullPathName(), argument });
            }

            return false;
        }
       #endif

       #if ! JUCE_WINDOWS
        // Everything below runs in a freshly forked child of a possibly multi-threaded host,
        // so it calls only what is safe there: no allocation, no locks.
        void closeDescriptorsAbove (int lowest, int openMax)
        {
           #if defined (__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
            if (::close_range ((unsigned int) lowest, ~0u, 0) == 0)
                return;
           #endif

            for (int fd = lowest; fd < openMax; ++fd)
                ::close (fd);
        }

        [[noreturn]] void becomeProgram (char* const* argv, int openMax)
        {
            ::setsid();
            closeDescriptorsAbove (3, openMax);

            // The host may block or ignore signals; the program starts with the defaults.
            sigset_t none;
            ::sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
            ::signal (SIGCHLD, SIG_DFL);
            ::signal (SIGPIPE, SIG_DFL);

            ::execv (argv[0], argv);
            ::_exit (127);
        }
       #endif
    }

    juce::String safeLinkFor (const juce::String& link)
    {
        const auto trimmed = link.trim();

        if (! (trimmed.startsWithIgnoreCase ("https://") || trimmed.startsWithIgnoreCase ("http://")))
            return {};

        juce::String safe;
        const auto utf8 = trimmed.toUTF8();

        for (auto* p = utf8.getAddress(); *p != 0; ++p)
        {
            const auto c = (juce::uint8) *p;

            if (c < 0x80 && isPlainLinkCharacter (c))
                safe << (char) c;
            else
                safe << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return safe;
    }

    namespace DesktopLauncher
    {
        bool openWebLink (const juce::String& link)
        {
            const auto safe = safeLinkFor (link);

            if (safe.isEmpty())
                return false;

            if (installedCapture != nullptr)
            {
                installedCapture->open (safe);
                return true;
            }

           #if ORBIFLUX_OWN_DESKTOP_LAUNCH
            return startFirstOf (browserPrograms, safe);
           #else
            return juce::URL (safe).launchInDefaultBrowser();
           #endif
        }

        bool openFolder (const juce::File& folder)
        {
            if (installedCapture != nullptr)
            {
                installedCapture->open (folder.getFullPathName());
                return true;
            }

           #if ORBIFLUX_OWN_DESKTOP_LAUNCH
            return startFirstOf ({ "xdg-open" }, folder.getFullPathName());
           #else
            folder.revealToUser();
            return true;
           #endif
        }

        bool startDetached (const juce::StringArray& command)
        {
           #if ! JUCE_WINDOWS
            if (command.isEmpty() || ! juce::File::isAbsolutePath (command[0]))
                return false;

            // Built before the fork: the child must not allocate.
            std::vector<std::string> arguments;

            for (const auto& argument : command)
                arguments.push_back (argument.toStdString());

            std::vector<char*> argv;

            for (auto& argument : arguments)
                argv.push_back (argument.data());

            argv.push_back (nullptr);

            const auto openMax = (int) juce::jlimit (256L, 65536L, ::sysconf (_SC_OPEN_MAX));
            const auto goBetween = ::fork();

            if (goBetween < 0)
                return false;

            if (goBetween == 0)
            {
                // The go-between starts the program and ends at once; the program, orphaned,
                // is adopted by the system, which reaps it when it ends.
                const auto program = ::fork();

                if (program == 0)
                    becomeProgram (argv.data(), openMax);

                ::_exit (program < 0 ? 1 : 0);
            }

            int status = 0;
            pid_t reaped = 0;

            do
                reaped = ::waitpid (goBetween, &status, 0);
            while (reaped < 0 && errno == EINTR);

            // A host that reaps every child itself may have taken the status already.
            if (reaped < 0)
                return errno == ECHILD;

            return WIFEXITED (status) && WEXITSTATUS (status) == 0;
           #else
            // Windows keeps no defunct processes: JUCE's child process is enough there.
            juce::ChildProcess process;
            return ! command.isEmpty() && process.start (command, 0);
           #endif
        }

        juce::File findProgram (const juce::String& name)
        {
            auto searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});

            if (searchPath.isEmpty())
                searchPath = "/usr/local/bin:/usr/bin:/bin";

            for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
            {
                if (! juce::File::isAbsolutePath (folder))
                    continue;

                const auto candidate = juce::File (folder).getChildFile (name);

               #if JUCE_WINDOWS
                if (candidate.existsAsFile())
                    return candidate;
               #else
                if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                    return candidate;
               #endif
            }

            return {};
        }

        ScopedCapture::ScopedCapture (Capture& capture)
            : previous (installedCapture)
        {
            installedCapture = &capture;
        }

        ScopedCapture::~ScopedCapture()
        {
            installedCapture = previous;
        }
    }
}
