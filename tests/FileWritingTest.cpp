// Writing the plug-in's own files: what counts as write-protected, and that such a file is
// never replaced while every other file is, as a whole.

#include "EngineTestSupport.h"
#include "util/FileWriting.h"

namespace orbiflux
{

using namespace orbiflux::test;

// Decided from the permission bits, so the same for root, whom permissions do not stop, as
// for the owner (every file here belongs to whoever runs the tests).
TEST (WriteProtection, FollowsTheOwnersWriteBit)
{
    ScopedBaseFolder tree;
    const auto file = tree.folder.getChildFile ("file.xml");
    ASSERT_TRUE (file.replaceWithText ("<kept/>"));

    struct Row { int mode; bool isProtected; };
    const Row rows[] = {
        { 0444, true }, { 0400, true }, { 0000, true }, { 0464, true }, { 0466, true },
        { 0644, false }, { 0600, false }, { 0200, false }, { 0666, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::formatted ("%04o", row.mode));
        ASSERT_TRUE (setFileMode (file, row.mode));
        EXPECT_EQ (isWriteProtected (file), row.isProtected);
    }

    // Nothing to protect: no file, or a folder (a read-only one included).
    EXPECT_FALSE (isWriteProtected (tree.folder.getChildFile ("missing.xml")));
    const auto folder = tree.folder.getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (setFileMode (folder, 0555));
    EXPECT_FALSE (isWriteProtected (folder));
    EXPECT_FALSE (isWriteProtected (juce::File()));
}

TEST (WriteProtection, AProtectedFileIsKeptAndAnyOtherIsReplacedWhole)
{
    ScopedBaseFolder tree;
    const auto protectedFile = tree.folder.getChildFile ("protected.xml");
    const auto plainFile = tree.folder.getChildFile ("plain.xml");
    const auto previous = juce::String::repeatedString ("previous contents ", 1000);
    ASSERT_TRUE (protectedFile.replaceWithText (previous));
    ASSERT_TRUE (plainFile.replaceWithText (previous));
    ASSERT_TRUE (setFileMode (protectedFile, 0444));

    const juce::XmlElement element ("WRITTEN");

    // Its folder would let it be replaced, yet it stays as it is.
    EXPECT_FALSE (writeXmlFile (element, protectedFile));
    EXPECT_EQ (readFileBytes (protectedFile), previous);
    EXPECT_EQ (fileMode (protectedFile), 0444);

    EXPECT_TRUE (writeXmlFile (element, plainFile));
    EXPECT_EQ (readFileBytes (plainFile), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<WRITTEN/>\r\n");

    // No temporary file is left behind by either.
    EXPECT_EQ (tree.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}
}
