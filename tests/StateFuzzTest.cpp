/*
 * Fuzzes the processor's state restore with damaged copies of real states. Eight seed states come
 * from one instance with random parameter values and distinct preset names. Each of 100000 rounds
 * damages a seed once, or now and then twice, through mutate, passes it to setStateInformation,
 * and then processes one block of random audio on the same instance. Non-finite parameter values
 * and non-finite output blocks are counted, not asserted at once, so a failure reports totals.
 * After the run, restoring the first seed must give back its exact bytes.
 */
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "EngineTestSupport.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace orbiflux
{

namespace
{
    // Pieces that hosts, broken disks and hand edits put into a state.
    const char* const hostileValues[] = {
        "nan", "NaN", "-nan", "inf", "-inf", "INF", "1e39", "-1e39", "1e38", "-1e38", "1e400", "1.5", "-1",
        "-0", "abc", "", " ", "0x10", "1e-45", "99999999999999999999", " 7", "&amp;", "&#x41;", "&bogus;",
        "&#x", "1,5", "+.5", "5e", "--1", "\xef\xbf\xbd",
    };

    // Raw bytes inserted at any offset, so they can land inside the header, a tag, an attribute
    // value or between attributes.
    const char* const hostileSnippets[] = {
        "<a>", "</a>", "<a/>", "<!--", "-->", "<![CDATA[", "]]>", "&", ";", "\"", "'", "=", "/>", ">", "<",
        "<?", "?>", "<!DOCTYPE x>", "<!DOCTYPE x SYSTEM \"/dev/zero\">", "&e;", "\xff", "\xc3", "\xe2\x82",
        " Mix=\"nan\"", " isHQ=\"inf\"", " newCurrentWidth=\"-1\"", " HQ=\"1.0\"",
    };

    // Returns a damaged copy and leaves source untouched, so each seed can be mutated again in
    // later rounds.
    juce::MemoryBlock mutate (const juce::MemoryBlock& source, juce::Random& random)
    {
        juce::MemoryBlock block (source);

        // The cases below treat bytes 4 to 7 as the length field and the text as starting at byte
        // 8, so shorter blocks come back unchanged.
        if (block.getSize() < 9)
            return block;
        // Size and data are read again on each use instead of being cached, so each use sees the
        // block as it is at that moment.
        auto size = [&] { return (int) block.getSize(); };
        auto bytes = [&] { return static_cast<juce::uint8*> (block.getData()); };

        // Eight outcomes; cases 3 and 4 share a body, so replacing an attribute value is twice as
        // likely as each other kind of damage.
        switch (random.nextInt (8))
        {
            case 0: // flip a few bytes anywhere, header included
                // Runs one to four times; XOR with a value from 1 to 255 always changes the chosen
                // byte.
                for (int i = 1 + random.nextInt (4); --i >= 0;)
                    bytes()[random.nextInt (size())] ^= (juce::uint8) (1 + random.nextInt (255));
                break;

            case 1: // cut short
                // nextInt gives 0 to size minus 1, so at least one byte is always cut, and the
                // block can end up empty.
                block.setSize ((size_t) random.nextInt (size()));
                break;

            case 2: // another length field
            {
                // An intact block carries size minus 9 (magic, length and the closing zero byte);
                // its neighbours and the extremes probe off-by-one and sign handling. On a
                // 300-byte block the near candidates are 291, 292 and 300.
                const juce::int32 lengths[] = { 0, -1, 1, 8, INT_MAX, INT_MIN, size() - 9, size() - 8, size(),
                                                random.nextInt(), random.nextInt (size()) };
                const auto length = lengths[random.nextInt (juce::numElementsInArray (lengths))];
                // Written little-endian: byte 4 + i gets bits 8i to 8i+7, so a length of 291
                // (0x123) becomes 0x23, 0x01, 0x00, 0x00.
                for (int i = 0; i < 4; ++i)
                    bytes()[4 + i] = (juce::uint8) ((juce::uint32) length >> (8 * i));
                break;
            }

            case 3: // an attribute value replaced
            case 4:
            {
                auto text = orbiflux::test::stateText (block);
                // Finds the first quote at or after a random start; jmax keeps nextInt's bound
                // positive when the text is empty.
                const auto quote = text.indexOfChar (random.nextInt (juce::jmax (1, text.length())), '"');
                // The span up to the next quote is usually an attribute value, but when the start
                // fell inside a value it is the text between two attributes.
                const auto end = quote < 0 ? -1 : text.indexOfChar (quote + 1, '"');

                // Holds only when both quotes were found, since end is never below quote once it
                // is found.
                if (end > quote)
                {
                    const auto value = juce::String (juce::CharPointer_UTF8 (hostileValues[random.nextInt (juce::numElementsInArray (hostileValues))]));
                    // Both quotes stay; only the text between them becomes the hostile value.
                    text = text.substring (0, quote + 1) + value + text.substring (end);
                }

                // The block is rebuilt from the text even when nothing was replaced, so this case
                // always yields a block framed by the helper.
                block = orbiflux::test::makeStateBlock (text);
                break;
            }

            case 5: // a snippet put in somewhere
            {
                const auto* snippet = hostileSnippets[random.nextInt (juce::numElementsInArray (hostileSnippets))];
                // The bound is size plus 1 so the snippet can also go after the last byte.
                const auto at = (size_t) random.nextInt (size() + 1);
                block.insert (snippet, std::strlen (snippet), at);
                break;
            }

            case 6: // a stretch repeated, nested or not
            {
                const auto start = random.nextInt (size());
                // The stretch stays inside the block: with 100 bytes and a start of 90 its length
                // is 1 to 10.
                const auto length = 1 + random.nextInt (juce::jmin (64, size() - start));
                juce::MemoryOutputStream copies;
                // Zero to 599 copies; zero leaves the block as it was, while many copies of an
                // opening tag build deep nesting.
                for (int i = random.nextInt (600); --i >= 0;)
                    copies.write (bytes() + start, (size_t) length);
                // The copies go in at start, ahead of the stretch they repeat.
                block.insert (copies.getData(), copies.getDataSize(), (size_t) start);
                break;
            }

            default: // a few random bytes in place of the text
                // Starts at byte 8 so the header survives; about one byte in sixteen is replaced.
                for (int i = 8; i < size(); ++i)
                    if (random.nextInt (16) == 0)
                        bytes()[i] = (juce::uint8) random.nextInt (256);
                break;
        }

        return block;
    }

    // True for a buffer with no channels or no samples.
    bool isFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }
}

// Mutations of real states thrown at one instance: nothing may crash or hang, no parameter may
// end up NaN or infinite, and the instance keeps producing finite audio and takes a good state.
TEST (StateFuzz, MutatedStatesLeaveAWorkingInstance)
{
    // 100000 rounds of 32 samples each keep the run long while each processBlock stays cheap.
    constexpr int numBlocks = 100000;
    constexpr int blockSize = 32;

    // One instance takes every input, so anything a bad restore leaves behind carries into later
    // rounds.
    OrbifluxAudioProcessor p;
    p.prepareToPlay (48000.0, blockSize);

    juce::Random random (31337);
    std::vector<juce::MemoryBlock> seeds;

    // nextFloat gives values in [0, 1), so each seed is a valid state with different values.
    for (int i = 0; i < 8; ++i)
    {
        for (auto* parameter : p.getParameters())
            parameter->setValue (random.nextFloat());

        // Distinct names make the seeds differ in their text as well as in their numbers.
        p.setCurrentPresetName ("Seed " + juce::String (i));
        juce::MemoryBlock block;
        p.getStateInformation (block);
        seeds.push_back (block);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int nonFiniteParameters = 0, nonFiniteBlocks = 0;

    for (int i = 0; i < numBlocks; ++i)
    {
        auto block = mutate (seeds[(size_t) random.nextInt ((int) seeds.size())], random);

        // Now and then a mutation of a mutation.
        if (random.nextInt (4) == 0)
            block = mutate (block, random);

        // The raw pointer and size go in as a host would pass them.
        p.setStateInformation (block.getData(), (int) block.getSize());

        // Checked after every restore, whether it was taken or rejected.
        for (auto* parameter : p.getParameters())
            if (! std::isfinite (parameter->getValue()))
                ++nonFiniteParameters;

        // Fresh input in [-1, 1) each round, so non-finite output can only come from the
        // processor's own state.
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample (ch, s, random.nextFloat() * 2.0f - 1.0f);

        // Runs with an empty MIDI buffer; only the audio path is exercised.
        p.processBlock (buffer, midi);

        if (! isFinite (buffer))
            ++nonFiniteBlocks;
    }

    EXPECT_EQ (nonFiniteParameters, 0);
    EXPECT_EQ (nonFiniteBlocks, 0);

    // Still itself: a good state is taken whole.
    p.setStateInformation (seeds[0].getData(), (int) seeds[0].getSize());
    // Taken after restoring seed 0; equal bytes show that no earlier mutation left anything the
    // restore does not replace.
    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_EQ (after, seeds[0]);
}

} // namespace orbiflux
