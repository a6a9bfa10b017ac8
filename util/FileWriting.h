#pragma once

#include <juce_core/juce_core.h>

// Writing the plug-in's own files: presets, the settings file and the news cache.
namespace orbiflux
{
    // True for an existing file that its permissions keep from being written: one the running
    // user may not write, or, for root (whom permissions do not stop), one whose owner may not.
    // A file the user has made read-only stays as it is, even where its folder would let it be
    // replaced. False for a missing file and for a folder.
    bool isWriteProtected (const juce::File& file);

    // Writes the element as an XML document into a temporary file next to the target, which
    // replaces the target only once the whole text is on disk. A write-protected target is
    // refused before anything is written. The temporary file has a short hidden name of its
    // own: the preset menu never lists one left behind by a crash, and every name that fits the
    // file system can be saved (JUCE's temporary file adds some 13 characters to the target's).
    bool writeXmlFile (const juce::XmlElement& element, const juce::File& target);
}
