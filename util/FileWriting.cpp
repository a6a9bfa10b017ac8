/*
 * Refuses targets whose permissions forbid writing, and writes XML to a temporary sibling that
 * replaces the target only after the whole text is written without error.
 */
#include "util/FileWriting.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace orbiflux
{

bool isWriteProtected (const juce::File& file)
{
    // An empty File has no path to check, so it counts as not protected.
    if (file == juce::File())
        return false;

   #if JUCE_WINDOWS
    return file.existsAsFile() && ! file.hasWriteAccess();
   #else
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};

    if (::stat (path, &info) != 0 || S_ISDIR (info.st_mode))
        return false;

    // Write access checks let root write almost anything, so the owner's write bit decides
    // instead.
    if (::geteuid() == 0)
        return (info.st_mode & S_IWUSR) == 0;

    return ::access (path, W_OK) != 0;
   #endif
}

bool writeXmlFile (const juce::XmlElement& element, const juce::File& target)
{
    if (isWriteProtected (target))
        return false;

    const auto folder = target.getParentDirectory();
    juce::TemporaryFile temporary (target, folder.getNonexistentChildFile (
                                               ".orbiflux-" + juce::String::toHexString (juce::Random().nextInt()), ".tmp", false));
    {
        juce::FileOutputStream out (temporary.getFile());

        // JUCE's FileOutputStream appends to an existing file, so a nonzero position means old
        // bytes would trail the XML.
        if (! out.openedOk() || out.getPosition() != 0)
            return false;

        element.writeTo (out, {});
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // On any early return the TemporaryFile deletes its file, leaving the target untouched.
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace orbiflux
