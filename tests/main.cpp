#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE GUI initialiser for the whole run: message manager, timers and fonts work
// headless with it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
