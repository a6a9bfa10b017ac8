#include "util/XmlReading.h"

#include <cstring>
#include <limits>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace orbiflux
{
namespace
{
    using juce::juce_wchar;
    using TextPointer = juce::String::CharPointerType;

    // The characters JUCE's XML reader accepts in tag and attribute names.
    bool isXmlNameChar (juce_wchar c) noexcept
    {
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        if (c >= 0 && c < (juce_wchar) (juce::numElementsInArray (legalChars) * 32))
            return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Walks a document the way JUCE's XmlDocument reads it - the same steps over the same
    // characters, in the same order - without building anything, and counts how deep the
    // reader's recursion would go. Where the reader would stop, so does the walk: a document
    // that runs out or breaks off cannot go any deeper. Entities are checked where the reader
    // would expand them.
    class XmlWalk
    {
    public:
        explicit XmlWalk (const juce::String& text) : input (text.getCharPointer()) {}

        bool isSafe()
        {
            if (input.isEmpty())
                return true;

            // The header.
            skipNextWhiteSpace();

            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

                if (headerEnd.isEmpty())
                    return true;

                input = headerEnd + 2;
                skipNextWhiteSpace();
            }

            // Our files never carry a DTD; the reader would act on one.
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                return false;

            return walkRootElement();
        }

    private:
        enum class ElementStart { none, closed, open };

        TextPointer input;
        bool outOfData = false;
        bool refused = false;

        juce_wchar readNextChar() noexcept
        {
            auto c = input.getAndAdvance();

            if (c == 0)
            {
                outOfData = true;
                --input;
            }

            return c;
        }

        static TextPointer findEndOfName (TextPointer p) noexcept
        {
            while (isXmlNameChar (*p))
                ++p;

            return p;
        }

        // Moves past the next terminator; false, with the input left as it was, when none follows.
        bool skipPast (const char* terminator)
        {
            const auto index = input.indexOf (juce::CharPointer_ASCII (terminator));

            if (index < 0)
                return false;

            input += index + (int) std::strlen (terminator);
            return true;
        }

        // Blanks, comments and processing instructions.
        void skipNextWhiteSpace()
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    break;
                }

                if (*input == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;

                        if (! skipPast ("-->"))
                        {
                            outOfData = true;
                            break;
                        }

                        continue;
                    }

                    if (input[1] == '?')
                    {
                        input += 2;

                        if (! skipPast ("?>"))
                        {
                            outOfData = true;
                            break;
                        }

                        continue;
                    }
                }

                break;
            }
        }

        // An entity at the input ('&'). Only the five named entities and numeric ones that end
        // where they should are let through: for any other the reader searches the rest of the
        // document and its DTD, and a broken hex entity at the end sends it past the text.
        bool skipEntity()
        {
            ++input;

            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)  { input += 4; return true; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0) { input += 5; return true; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0) { input += 5; return true; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)   { input += 3; return true; }
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)   { input += 3; return true; }

            if (*input != '#')
                return false;

            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;

                for (int numChars = 0; *input != ';'; ++input)
                    if (juce::CharacterFunctions::getHexDigitValue (*input) < 0 || ++numChars > 8)
                        return false;

                ++input;
                return true;
            }

            if (*input < '0' || *input > '9')
                return false;

            for (int numChars = 0; *input != ';'; ++input)
                if (*input < '0' || *input > '9' || ++numChars > 12)
                    return false;

            ++input;
            return true;
        }

        void readQuotedString()
        {
            const auto quote = readNextChar();

            while (! outOfData)
            {
                const auto c = readNextChar();

                if (c == quote)
                    break;

                --input;

                if (c == '&')
                {
                    if (! skipEntity())
                    {
                        refused = true;
                        return;
                    }

                    continue;
                }

                for (;;)
                {
                    const auto character = *input;

                    if (character == quote)
                    {
                        ++input;
                        return;
                    }

                    if (character == '&')
                        break;

                    if (character == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    ++input;
                }
            }
        }

        // The start tag at the input with its attributes: no element, an element without
        // children (closed by "/>" or broken off), or one whose children follow.
        ElementStart readElementStart()
        {
            skipNextWhiteSpace();

            if (outOfData || *input != '<')
                return ElementStart::none;

            ++input;
            auto endOfName = findEndOfName (input);

            if (endOfName == input)
            {
                skipNextWhiteSpace();
                endOfName = findEndOfName (input);

                if (endOfName == input)
                    return ElementStart::none;
            }

            input = endOfName;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return ElementStart::closed;
                }

                if (c == '>')
                {
                    ++input;
                    return ElementStart::open;
                }

                if (isXmlNameChar (c))
                {
                    input = findEndOfName (input);
                    skipNextWhiteSpace();

                    if (readNextChar() != '=')
                        return ElementStart::closed;

                    skipNextWhiteSpace();
                    const auto nextChar = *input;

                    if (nextChar == '"' || nextChar == '\'')
                    {
                        readQuotedString();

                        if (refused)
                            return ElementStart::closed;

                        continue;
                    }
                }

                return ElementStart::closed;
            }
        }

        // Text between child elements, up to the next tag.
        enum class TextEnd { tag, endOfData, refused };

        TextEnd walkText()
        {
            for (;;)
            {
                const auto c = *input;

                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;

                        if (! skipPast ("-->"))
                            return TextEnd::endOfData;

                        continue;
                    }

                    return TextEnd::tag;
                }

                if (c == 0)
                    return TextEnd::endOfData;

                if (c == '&')
                {
                    // The entities let through expand to one character, never to markup.
                    if (! skipEntity())
                        return TextEnd::refused;

                    continue;
                }

                while (*input != '<' && *input != '&' && *input != 0)
                    ++input;
            }
        }

        bool walkRootElement()
        {
            const auto root = readElementStart();

            if (refused)
                return false;

            if (root != ElementStart::open)
                return true;

            // Levels of children the reader is inside, each one a level of its recursion.
            int depth = 1;

            while (depth > 0)
            {
                if (depth > maxXmlNestingDepth)
                    return false;

                const auto preWhitespaceInput = input;
                skipNextWhiteSpace();

                // From here every level unwinds without reading further.
                if (outOfData)
                    return true;

                if (*input == '<')
                {
                    const auto c1 = input[1];

                    if (c1 == '/')
                    {
                        const auto closeTag = input.indexOf ((juce_wchar) '>');

                        if (closeTag < 0)
                            return true;

                        input += closeTag + 1;
                        --depth;
                        continue;
                    }

                    if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                    {
                        input += 9;

                        if (! skipPast ("]]>"))
                            return true;

                        continue;
                    }

                    switch (readElementStart())
                    {
                        case ElementStart::none:   --depth; break; // the reader gives up this level
                        case ElementStart::open:   ++depth; break;
                        case ElementStart::closed: break;
                    }

                    if (refused)
                        return false;

                    continue;
                }

                input = preWhitespaceInput;

                switch (walkText())
                {
                    case TextEnd::tag:       break;
                    case TextEnd::endOfData: return true;
                    case TextEnd::refused:   return false;
                }

                // Text right after a processing instruction: the reader steps back over the
                // instruction, reads no text, and starts the same step again - for ever.
                if (input == preWhitespaceInput)
                    return false;
            }

            return true;
        }
    };

    bool isValidUtf8 (const char* text, size_t numBytes)
    {
        return numBytes <= (size_t) std::numeric_limits<int>::max()
            && juce::CharPointer_UTF8::isValidString (text, (int) numBytes);
    }
}

juce::String decodeUtf8Text (const void* data, size_t numBytes)
{
    const auto* start = static_cast<const char*> (data);

    if (start == nullptr || numBytes == 0 || start[0] == 0)
        return {};

    numBytes = juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max());

    if (isValidUtf8 (start, numBytes))
        return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + numBytes));

    // Broken UTF-8 would let the XML reader step over the end of the text.
    return juce::String::createStringFromData (start, (int) numBytes);
}

bool isXmlSafeToParse (const juce::String& text)
{
    return XmlWalk (text).isSafe();
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    const auto numBytes = std::strlen (raw);

    if (! isValidUtf8 (raw, numBytes))
    {
        // A String built from raw bytes can hold anything; read those byte by byte.
        const auto repaired = juce::String::createStringFromData (raw, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max()));
        const auto* repairedRaw = repaired.toRawUTF8();

        if (! isValidUtf8 (repairedRaw, std::strlen (repairedRaw)) || ! isXmlSafeToParse (repaired))
            return {};

        return juce::XmlDocument (repaired).getDocumentElement();
    }

    if (! isXmlSafeToParse (text))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    if (file == juce::File() || maxBytes < 0)
        return false;

   #if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    const auto numRead = in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);

    if ((juce::int64) numRead > maxBytes)
    {
        data.reset();
        return false;
    }

    return true;
   #else
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};

    if (::stat (path, &info) != 0 || ! S_ISREG (info.st_mode) || (juce::int64) info.st_size > maxBytes)
        return false;

    // Without blocking, and checked again once open: the entry may have been swapped since.
    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes;

    if (ok)
    {
        // The size may change while the file is read: read on to the end, but never more than
        // one byte beyond the limit.
        data.setSize ((size_t) info.st_size + 1);
        size_t total = 0;

        for (;;)
        {
            if (total == data.getSize())
            {
                if ((juce::int64) total > maxBytes)
                    break;

                data.setSize ((size_t) juce::jmin ((juce::int64) total * 2 + 1, maxBytes + 1));
            }

            const auto numRead = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

            if (numRead < 0 && errno == EINTR)
                continue;

            if (numRead < 0)
            {
                ok = false;
                break;
            }

            if (numRead == 0)
                break;

            total += (size_t) numRead;
        }

        ok = ok && (juce::int64) total <= maxBytes;
        data.setSize (ok ? total : 0);
    }

    ::close (fd);

    if (! ok)
        data.reset();

    return ok;
   #endif
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock data;

    if (! readRegularFile (file, maxBytes, data))
        return {};

    const auto numBytes = data.getSize();

    // A zero byte after the data: the text conversion looks one byte past a lone UTF-8
    // byte-order mark.
    data.append ("", 1);
    return parseXmlText (juce::String::createStringFromData (data.getData(), (int) numBytes));
}

int readLeadingInt (const juce::String& text) noexcept
{
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;

    auto p = text.getCharPointer();

    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 magnitude = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}
}
