#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/widgets/ScopeGlow.h"

namespace orbiflux { class PluginSettings; }

namespace zelvora
{
    // The glowing trace of the modulation point's recent path. The panel's refresh feeds one
    // point per tick; the scope redraws its picture every 50 ms, but only when something it
    // shows has changed, and then shows it with one image draw.
    class QV_XYScope : public juce::Component,
                       public juce::Timer
    {
    public:
        enum Mode { classic = 0, longTail = 1, points = 2 };

        static constexpr int maxTrailPoints = 16;
        static constexpr int refreshIntervalMs = 50;

        explicit QV_XYScope (orbiflux::PluginSettings* settingsToUse);
        ~QV_XYScope() override;

        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void timerCallback() override;

        // Puts a point (in the scope's own pixels) at the front of the trail and keeps the
        // newest maxTrailPoints. A point that is not a number is taken as the centre.
        void addTrailPoint (juce::Point<double> point);

        // The drawing mode a stored "scopeMode" value stands for.
        static juce::int32 modeFromSetting (double stored);

        void showScopeModeMenu();
        juce::PopupMenu createScopeModeMenu() const;
        static void scopeModeMenuCallback (int result, QV_XYScope* scope);

        // Draws the current trail into scopeImage when it differs from what the picture shows.
        // True when the picture was redrawn; getChangedRegion then holds every pixel that changed.
        bool updateImage();
        const juce::RectangleList<int>& getChangedRegion() const noexcept   { return changedRegion; }
        juce::Rectangle<int> getChangedArea() const                        { return changedRegion.getBounds(); }

        // What a tick repaints after a redraw: the changed region, grown by the reach of a
        // scaled draw's filter.
        juce::RectangleList<int> getRepaintRegion() const                  { return withSamplingMargin (changedRegion); }

        // Members other parts of the editor read and write.
        orbiflux::PluginSettings* settings = nullptr;
        juce::int32 scopeMode = classic;
        juce::Array<juce::Point<double>> trail;  // newest first
        juce::Image scopeImage;
        juce::Colour traceColour { 0xff008000 };
        orbiflux::ScopeGlow glow;

    private:
        // Each returns the area of the picture that holds anything.
        juce::Rectangle<int> drawClassicTrail();
        juce::Rectangle<int> drawLongTail();
        juce::Rectangle<int> drawPoints();

        juce::Point<float> trailPoint (int index) const;
        juce::RectangleList<int> findDrawnTiles (juce::Rectangle<int> area) const;
        juce::RectangleList<int> withSamplingMargin (const juce::RectangleList<int>& tiles) const;
        juce::Colour fadeColour (int index) const;

        // What the picture in scopeImage was drawn from.
        struct DrawnState
        {
            juce::Array<juce::Point<double>> trail;
            juce::int32 mode = -1;
            juce::Colour colour;
            int width = 0, height = 0;
            juce::RectangleList<int> tiles;  // the tiles that hold anything
            bool valid = false;
        } drawn;

        juce::RectangleList<int> changedRegion;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_XYScope)
    };
}
