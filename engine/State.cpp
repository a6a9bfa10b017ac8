#include "engine/PluginProcessor.h"

// Placeholder until the state chunk lands.
void OrbifluxAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void OrbifluxAudioProcessor::setStateInformation (const void*, int) {}
void OrbifluxAudioProcessor::createStateXml (juce::XmlElement&) {}
void OrbifluxAudioProcessor::applyStateXml (const juce::XmlElement&) {}
void OrbifluxAudioProcessor::loadPresetFile (const juce::File&) {}
int OrbifluxAudioProcessor::getVersionComponent (int) { return 0; }
