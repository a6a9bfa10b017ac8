#include "engine/QuadratureOsc.h"

// Placeholder until the oscillator lands.
namespace zelvora
{
    QV_QuadratureOsc::QV_QuadratureOsc() {}
    void QV_QuadratureOsc::tick() {}
    void QV_QuadratureOsc::tickScaled (float) {}
    float QV_QuadratureOsc::getValue() { return 0.0f; }
    void QV_QuadratureOsc::setSampleRate (double) {}
    void QV_QuadratureOsc::setFrequency (float) {}
    void QV_QuadratureOsc::tickLinear (int) noexcept {}
    void QV_QuadratureOsc::tickCubic (int, float) noexcept {}
    const juce::Array<double>* QV_QuadratureOsc::tableForShape (int) const noexcept { return nullptr; }
    void QV_QuadratureOsc::advancePhase (float) noexcept {}
}
