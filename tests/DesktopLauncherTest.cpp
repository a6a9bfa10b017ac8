// Handing links and folders to the desktop: only web links, the arguments exactly as given,
// nothing of the host's inherited, and no defunct process left behind.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "editor/DesktopLauncher.h"

namespace orbiflux
{

namespace
{
    using namespace zelvora;

    // Children of this process that have ended and wait to be reaped.
    std::vector<int> defunctChildren()
    {
        std::vector<int> found;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false, "*"))
        {
            for (const auto& pid : juce::StringArray::fromTokens (task.getChildFile ("children").loadFileAsString(), " \n", {}))
            {
                // The state follows the parenthesised command name: "123 (sh) Z ...".
                const auto stat = juce::File ("/proc/" + pid + "/stat").loadFileAsString();

                if (stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWith ("Z"))
                    found.push_back (pid.getIntValue());
            }
        }

        return found;
    }

    // Waits (bounded, generous for a loaded machine) for a file to hold text ending in a line end.
    juce::String waitForLine (const juce::File& file)
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto text = file.loadFileAsString();

            if (text.endsWith ("\n"))
                return text;

            juce::Thread::sleep (25);
        }

        return {};
    }
}

TEST (DesktopLauncher, TheDefunctProcessCheckSeesOne)
{
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
        ::_exit (0);

    bool seen = false;

    for (int i = 0; i < 400 && ! seen; ++i)
    {
        const auto defunct = defunctChildren();
        seen = std::find (defunct.begin(), defunct.end(), (int) child) != defunct.end();

        if (! seen)
            juce::Thread::sleep (10);
    }

    ::waitpid (child, nullptr, 0);
    EXPECT_TRUE (seen);
}

TEST (DesktopLauncher, StartsTheProgramWithItsArgumentsAsGivenAndLeavesNoProcessBehind)
{
    const juce::TemporaryFile output;
    const auto shell = DesktopLauncher::findProgram ("sh");
    ASSERT_NE (shell, juce::File());

    // A descriptor a host might have open without close-on-exec.
    const auto probe = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (probe, 3);

    // Text that a shell between us and the program would act on.
    const juce::String argument ("https://example.invalid/?a=$(touch x)&b=`id`;c=\"q\" 'r' *");
    const auto before = defunctChildren();

    const bool started = DesktopLauncher::startDetached (
        { shell.getFullPathName(), "-c",
          "if [ -e /proc/$$/fd/$3 ]; then fd=inherited; else fd=closed; fi; printf '%s|%s|%s\\n' \"$1\" \"$fd\" \"$PPID\" > \"$2\"",
          "sh", argument, output.getFile().getFullPathName(), juce::String (probe) });

    ::close (probe);
    ASSERT_TRUE (started);

    // Nothing to reap at once, and nothing later when the program has ended.
    EXPECT_EQ (defunctChildren(), before);

    const auto line = waitForLine (output.getFile());
    ASSERT_TRUE (line.isNotEmpty()) << "the program ran";

    const auto fields = juce::StringArray::fromTokens (line.trimEnd(), "|", {});
    EXPECT_EQ (fields[0], argument);
    EXPECT_EQ (fields[1], "closed");
    EXPECT_NE (fields[2].getIntValue(), (int) ::getpid()) << "the program is no child of ours";
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("x").exists());

    juce::Thread::sleep (100);
    EXPECT_EQ (defunctChildren(), before);
}

TEST (DesktopLauncher, RefusesWhatItCannotStart)
{
    EXPECT_FALSE (DesktopLauncher::startDetached ({}));
    EXPECT_FALSE (DesktopLauncher::startDetached ({ "sh", "-c", "true" })) << "no path search after the fork";
    EXPECT_EQ (DesktopLauncher::findProgram ("no-such-program-orbiflux"), juce::File());
}

TEST (DesktopLauncher, OnlyWebLinksAreOpened)
{
    struct Case { const char* link; const char* opened; };
    const Case cases[] = {
        { "https://www.zelvora.com/", "https://www.zelvora.com/" },
        { " http://example.com/a b ", "http://example.com/a%20b" },
        { "file:///etc/passwd", nullptr },
        { "javascript:alert(1)", nullptr },
        { "ftp://example.com/", nullptr },
        { "/usr/bin/xterm", nullptr },
        { "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        orbiflux::test::LaunchRecorder desktop;
        const bool opened = DesktopLauncher::openWebLink (c.link);

        EXPECT_EQ (opened, c.opened != nullptr);
        EXPECT_EQ (desktop.opened, c.opened != nullptr ? juce::StringArray { c.opened } : juce::StringArray {});
    }
}

} // namespace orbiflux
