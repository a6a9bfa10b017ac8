#include <gtest/gtest.h>

#include "util/XmlReading.h"

#include <climits>
#include <functional>

namespace orbiflux
{


namespace
{
    int treeDepth (const juce::XmlElement& root)
    {
        int deepest = 0;
        std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };

        while (! pending.empty())
        {
            const auto [element, depth] = pending.back();
            pending.pop_back();
            deepest = std::max (deepest, depth);

            for (auto* child : element->getChildIterator())
                pending.emplace_back (child, depth + 1);
        }

        return deepest;
    }

    // Runs a job on a thread with a small stack, as some hosts give their threads.
    struct SmallStackThread : juce::Thread
    {
        explicit SmallStackThread (std::function<void()> jobToRun)
            : juce::Thread ("small stack", 256 * 1024), job (std::move (jobToRun)) {}

        void run() override { job(); }

        std::function<void()> job;
    };

    void runOnSmallStack (std::function<void()> job)
    {
        SmallStackThread thread (std::move (job));
        ASSERT_TRUE (thread.startThread());
        ASSERT_TRUE (thread.waitForThreadToExit (60000));
    }

    juce::String repeated (const juce::String& piece, int times)
    {
        return juce::String::repeatedString (piece, times);
    }
}

// Each of these nests far deeper than any file of ours, each in a way JUCE's reader follows
// while a simpler count would miss it.
TEST (XmlReading, DeepDocumentsAreRefused)
{
    constexpr int n = 20000;

    const struct { const char* what; juce::String text; } cases[] = {
        { "plain", repeated ("<a>", n) },
        { "closed", repeated ("<a>", n) + repeated ("</a>", n) },
        { "with attributes", repeated ("<a x=\"1\" y='2'>", n) },
        { "markup inside attribute values", repeated ("<a x=\"/><!--\">", n) },
        { "after a stray quote", "<r><x \"" + repeated ("<b>", n) + "\">" },
        { "comment inside the tag", repeated ("<a <!-- /> -->>", n) },
        { "instruction inside the tag", repeated ("<a <? /> ?>>", n) },
        { "text and entities between", repeated ("<a>&lt;&#62;&#x3c;", n) },
        { "closing tags hidden in CDATA", repeated ("<a><![CDATA[</a>]]>", n) },
        { "closing tags hidden in comments", repeated ("<a><!--</a>-->", n) },
        { "with a header", "<?xml version=\"1.0\"?>" + repeated ("<a>", n) },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (isXmlSafeToParse (c.text)) << c.what;
        runOnSmallStack ([&] { EXPECT_EQ (parseXmlText (c.text), nullptr) << c.what; });
    }
}

// Documents JUCE's reader cannot be trusted with, whatever their depth.
TEST (XmlReading, DangerousDocumentsAreRefused)
{
    const struct { const char* text; const char* why; } refused[] = {
        { "<!DOCTYPE r><r/>", "a DTD" },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"/dev/zero\">\n<r a=\"&e;\"/>", "a DTD naming a file" },
        { "<r a=\"&nbsp;\"/>", "unknown entity" },
        { "<r a=\"Rock & Roll\"/>", "bare ampersand" },
        { "<r>&bogus;</r>", "unknown entity in text" },
        { "<r>&<a><a><a>;</r>", "entity the reader would parse as markup" },
        { "<r a=\"&#x\"/>", "hex entity without digits" },
        { "<r a=\"&#x110000000;\"/>", "hex entity too long" },
        { "<r a=\"&#x41", "hex entity running into the end" },
        { "<r a=\"&#12a;\"/>", "decimal entity with a letter" },
        { "<r a=\"&#1234567890123;\"/>", "decimal entity too long" },
        { "<r a=\"&#;\"/>", "empty numeric entity" },
        // The reader steps back over a processing instruction to read the text after it,
        // finds the instruction again and never gets further.
        { "<a><?pi?>text</a>", "text after an instruction" },
        { "<a><?" "?>?", "text after an empty instruction" },   // split: "??>" would read as a trigraph
        { "<a><!-- note --><?pi?>t</a>", "text after a comment and an instruction" },
        { "<a>text <?pi x?> more</a>", "text around an instruction" },
        { "<a><b/><?pi?>t</a>", "text after a child and an instruction" },
    };

    for (const auto& row : refused)
    {
        EXPECT_FALSE (isXmlSafeToParse (row.text)) << row.why;
        EXPECT_EQ (parseXmlText (row.text), nullptr) << row.why;
    }

    // An instruction followed by markup is read as before.
    EXPECT_TRUE (isXmlSafeToParse ("<a><?pi?><b/> <?pi?> </a>"));
}

// What the guard lets through is parsed exactly as JUCE parses it.
TEST (XmlReading, OrdinaryDocumentsParseAsBefore)
{
    const juce::String documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<r a=\"1\" b=\"x &amp; y &quot;&apos;&lt;&gt;&#10;&#x41;\"/>\r\n",
        "<r><c1 k=\"v\"/><c2>text &AMP; more<![CDATA[<raw>]]><!-- note --></c2><?pi x?></r>",
        "<r>" + repeated ("<item id=\"1\"/>", 50000) + "</r>",
        repeated ("<a>", 255) + repeated ("</a>", 255),
        "<r a='single' b = \"spaced\" />",
        "<r a=\"unterminated/>",
        "<r><x \"stray\"/></r>",
        "<r></wrong></r>",
        "<>",
        "",
        "   ",
        "no markup",
        "<r/>trailing <b>junk",
    };

    for (const auto& text : documents)
    {
        EXPECT_TRUE (isXmlSafeToParse (text)) << text.substring (0, 80);

        const auto ours = parseXmlText (text);
        const auto juces = juce::parseXML (text);
        ASSERT_EQ (ours == nullptr, juces == nullptr) << text.substring (0, 80);

        if (ours != nullptr)
        {
            EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << text.substring (0, 80);
        }
    }

    EXPECT_FALSE (isXmlSafeToParse (repeated ("<a>", 257)));
}

// Random documents from the pieces the reader treats specially. Whatever the guard accepts
// must parse on a small stack, and whatever it accepts must come out no deeper than allowed.
TEST (XmlReading, AcceptedDocumentsStayWithinTheLimitOnASmallStack)
{
    const char* const pieces[] = {
        "<a>", "<a>", "<a>", "<a>", "<b x=\"1\">", "</a>", "<a/>", "\"", "'", "=", " ", "x",
        "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>", "&amp;", "&#60;", "&", ";", "/>", ">", "<",
        "<>", "</", "<a ", "<a x=", "\xc3\xa9",
    };

    juce::Random random (424242);
    int accepted = 0;

    runOnSmallStack ([&]
    {
        for (int doc = 0; doc < 3000; ++doc)
        {
            juce::String text;
            const int numPieces = 1 + random.nextInt (4000);

            for (int i = 0; i < numPieces; ++i)
                text << juce::String (juce::CharPointer_UTF8 (pieces[random.nextInt (juce::numElementsInArray (pieces))]));

            if (! isXmlSafeToParse (text))
                continue;

            ++accepted;

            if (auto xml = juce::parseXML (text))
            {
                EXPECT_LE (treeDepth (*xml), orbiflux::maxXmlNestingDepth + 1);
            }
        }
    });

    EXPECT_GT (accepted, 100);
}

TEST (XmlReading, TextIsDecodedAsUtf8OrByteByByte)
{
    EXPECT_EQ (orbiflux::decodeUtf8Text ("abc", 3), "abc");
    EXPECT_EQ (orbiflux::decodeUtf8Text ("abc", 2), "ab");
    EXPECT_EQ (orbiflux::decodeUtf8Text ("\0abc", 4), "");
    EXPECT_EQ (orbiflux::decodeUtf8Text ("ab\0c", 4), "ab");
    EXPECT_EQ (orbiflux::decodeUtf8Text ("\xc3\xa9", 2), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
    EXPECT_EQ (orbiflux::decodeUtf8Text ("\xe9t\xe9", 3), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9")));
    EXPECT_EQ (orbiflux::decodeUtf8Text ("ok\xf0", 3).length(), 3);
    EXPECT_EQ (orbiflux::decodeUtf8Text (nullptr, 5), "");
}

TEST (XmlReading, IntegersReadLikeAtoi)
{
    const struct { const char* text; int expected; } rows[] = {
        { "42", 42 }, { "  42", 42 }, { "\t\n42", 42 }, { "-42", -42 }, { "+42", 42 }, { "42px", 42 },
        { "4 2", 4 }, { "", 0 }, { "abc", 0 }, { "-", 0 }, { "+-1", 0 }, { "1.9", 1 }, { "0x10", 0 },
        { "2147483647", INT_MAX }, { "2147483648", INT_MAX }, { "-2147483648", INT_MIN },
        { "-99999999999999999999", INT_MIN }, { "99999999999999999999999999", INT_MAX },
    };

    for (const auto& row : rows)
        EXPECT_EQ (orbiflux::readLeadingInt (row.text), row.expected) << '"' << row.text << '"';
}

} // namespace orbiflux
