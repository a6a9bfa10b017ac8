#include <gtest/gtest.h>
#include "engine/PluginProcessor.h"

TEST (ProcessorShell, FreshInstanceIdentity)
{
    OrbifluxAudioProcessor p;
    EXPECT_EQ (p.getName(), "Orbiflux");
    EXPECT_EQ (p.getParameters().size(), 14);
}
