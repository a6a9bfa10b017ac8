// The settings file, the news cache and preset files are read only when they are regular
// files. Whatever else stands at such a path - a FIFO, a device, a folder - reads as a file
// that cannot be read: opening a FIFO for reading waits for a writer that may never come, and
// a device may never end.

#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "news/Newsfeed.h"
#include "EngineTestSupport.h"

namespace orbiflux
{

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using orbiflux::test::readFileBytes;
using orbiflux::test::requireFinishes;
using orbiflux::test::ScopedBaseFolder;

#if ! JUCE_WINDOWS
namespace
{
    bool makeFifo (const juce::File& file)
    {
        file.deleteRecursively();
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    bool isFifo (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }
}

TEST (RegularFiles, OnlyRegularFilesUpToTheLimitAreRead)
{
    ScopedBaseFolder tree;
    const auto folder = tree.folder;
    const juce::String text ("<a/>");

    const auto plain = folder.getChildFile ("plain.xml");
    ASSERT_TRUE (plain.replaceWithText (text));
    const auto link = folder.getChildFile ("link.xml");
    ASSERT_TRUE (plain.createSymbolicLink (link, true));
    const auto fifo = folder.getChildFile ("fifo.xml");
    ASSERT_TRUE (makeFifo (fifo));
    const auto linkToFifo = folder.getChildFile ("link-to-fifo.xml");
    ASSERT_TRUE (fifo.createSymbolicLink (linkToFifo, true));
    const auto empty = folder.getChildFile ("empty.xml");
    ASSERT_TRUE (empty.create().wasOk());

    struct Row { const char* what; juce::File file; juce::int64 limit; bool read; };
    const Row rows[] = {
        { "a regular file",                 plain,                          4,   true },
        { "a link to one",                  link,                           4,   true },
        { "an empty file",                  empty,                          0,   true },
        { "one byte over the limit",        plain,                          3,   false },
        { "a FIFO",                         fifo,                           100, false },
        { "a link to a FIFO",               linkToFifo,                     100, false },
        { "a folder",                       folder,                         100, false },
        { "a device that never ends",       juce::File ("/dev/zero"),       100, false },
        { "a device that is always empty",  juce::File ("/dev/null"),       100, false },
        { "nothing there",                  folder.getChildFile ("none"),   100, false },
        { "no path",                        juce::File(),                   100, false },
    };

    for (const auto& row : rows)
    {
        juce::MemoryBlock data ("left over", 9);
        bool read = false;
        requireFinishes ([&] { read = orbiflux::readRegularFile (row.file, row.limit, data); }, row.what);

        EXPECT_EQ (read, row.read) << row.what;
        EXPECT_EQ (data.toString(), row.read && row.file != empty ? text : juce::String()) << row.what;
    }
}

TEST (RegularFiles, FifoInPlaceOfAFileReadsAsAnUnreadableOne)
{
    // The settings file: the defaults stay, and the entry is left as it is, as for a file
    // that does not parse.
    {
        ScopedBaseFolder tree;
        ASSERT_TRUE (tree.settingsFolder().createDirectory());
        ASSERT_TRUE (makeFifo (tree.settingsFile()));

        PluginSettings settings;
        requireFinishes ([&] { settings.loadSettings(); }, "settings file");
        EXPECT_EQ (settings.savedWidth, 960);
        EXPECT_FALSE (settings.newsfeedDisabled);
        EXPECT_TRUE (isFifo (tree.settingsFile()));

        // Saving puts a file in its place.
        EXPECT_TRUE (settings.saveSettings().wasOk());
        EXPECT_TRUE (tree.settingsFile().existsAsFile() && ! isFifo (tree.settingsFile()));
    }

    // The news cache: no records, like an unreadable cache, and the merge finishes.
    {
        ScopedBaseFolder tree;
        const auto cache = tree.folder.getChildFile ("newsfeed.xml");
        ASSERT_TRUE (makeFifo (cache));

        zelvora::QV_NewsfeedProcessor feed;
        feed.cachePath = cache.getFullPathName();
        feed.cacheRecords.add ({ 5, true, false });
        requireFinishes ([&] { feed.loadNewsCache(); }, "news cache");
        EXPECT_TRUE (feed.cacheRecords.isEmpty());
        EXPECT_EQ (feed.cacheXml, nullptr);
    }

    // A preset, in the menu's folder and as the start-up preset: nothing is applied.
    {
        ScopedBaseFolder tree;
        const auto folder = tree.presetsFolder().getChildFile ("Factory");
        ASSERT_TRUE (folder.createDirectory());
        const auto initPreset = folder.getChildFile ("00 - INIT.zvp");
        ASSERT_TRUE (makeFifo (initPreset));

        std::unique_ptr<OrbifluxAudioProcessor> p;
        requireFinishes ([&] { p = std::make_unique<OrbifluxAudioProcessor>(); }, "start-up preset");
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getCurrentPresetName(), "");

        p->mixParam->setValue (0.3f);
        requireFinishes ([&] { p->loadPresetFile (initPreset); }, "preset");
        EXPECT_FLOAT_EQ (p->mixParam->getValue(), 0.3f);
        EXPECT_EQ (p->getCurrentPresetName(), "");
    }
}
#endif

} // namespace orbiflux
