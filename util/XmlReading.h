#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// Reading XML that may come from anywhere: state chunks handed over by hosts, preset and
// settings files that other programs, other users (the tree is shared by all users on Windows
// and macOS) or a hand edit may have put there.
//
// JUCE's XmlDocument is recursive and follows DTDs: a document nested a few thousand levels
// deep overflows a host thread's stack, a DTD can send it reading other files (/dev/zero
// never ends) or expanding entities into themselves, and a malformed hex entity or a broken
// UTF-8 sequence at the very end makes it read past the end of the text, and text right after
// a processing instruction inside an element keeps it going round for ever. None of that has
// a place in our files, so such documents are refused before JUCE sees them; every other
// document is parsed by JUCE exactly as before.
namespace orbiflux
{
    // Deeper than any file of ours by far, and far below what a small host thread stack takes.
    constexpr int maxXmlNestingDepth = 256;

    // Our XML files are a few kilobytes; anything beyond this is not one of them.
    constexpr juce::int64 maxXmlFileBytes = 16 * 1024 * 1024;

    // The text of numBytes bytes of UTF-8 (ending early at a zero byte). Byte sequences that
    // are not UTF-8 are read as single-byte characters instead.
    juce::String decodeUtf8Text (const void* data, size_t numBytes);

    // False for documents that must not be handed to JUCE's parser: nested deeper than
    // maxXmlNestingDepth, with a DTD, with an entity other than the five named ones and
    // well-formed numeric ones where the parser would expand it, or one the parser would
    // never finish.
    bool isXmlSafeToParse (const juce::String& text);

    // The whole document's root element, or null when the text does not parse or is refused.
    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

    // The same for a file (UTF-8, or UTF-16 with a byte-order mark); null when the file is
    // missing, unreadable, not a regular file, larger than maxBytes or refused.
    std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::int64 maxBytes = maxXmlFileBytes);

    // The whole contents of a regular file of at most maxBytes. False, with data empty, for
    // anything else: a missing or unreadable file, a larger one, and every entry that is not a
    // regular file. Those are never even opened for reading: opening a FIFO waits until
    // another program opens its other end, which may be never, and a device may never end.
    bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

    // An integer as atoi reads it: leading blanks, an optional sign, the leading digits, 0
    // when there are none. Values beyond the int range stop at its ends.
    int readLeadingInt (const juce::String& text) noexcept;
}
