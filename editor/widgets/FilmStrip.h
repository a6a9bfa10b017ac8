#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace orbiflux
{
    // The frames of a knob's picture, all of one size, frame 0 first.
    //
    // Made either from one picture with the frames stacked top to bottom, or from a frame pack:
    // a ZIP archive holding one PNG per frame (stored, in frame order by name), as the picture
    // tool writes the knob strips. A pack's frames are decoded one by one, when first shown, so
    // opening the editor decodes the dozen frames its knobs show rather than every frame of
    // every strip (the large strip alone is 16 MB decoded). Strips made from the same pack data
    // share their decoded frames while any of them exists; the data must outlive them (the
    // embedded data does).
    class FilmStrip
    {
    public:
        FilmStrip();
        FilmStrip (const juce::Image& stackedFrames, int numFrames);
        ~FilmStrip();

        FilmStrip (const FilmStrip&);
        FilmStrip& operator= (const FilmStrip&);

        // An empty strip when the data is not a pack of PNG frames of one size.
        static FilmStrip fromPack (const void* packData, size_t packSize);

        bool isValid() const noexcept           { return numFrames > 0 && frameWidth > 0 && frameHeight > 0; }
        int getNumFrames() const noexcept       { return numFrames; }
        int getFrameWidth() const noexcept      { return frameWidth; }
        int getFrameHeight() const noexcept     { return frameHeight; }

        // One frame: the picture that holds it and the frame's area in that picture. The index
        // is clamped to the strip; a frame that cannot be decoded gives an invalid picture.
        struct Frame
        {
            juce::Image image;
            juce::Rectangle<int> area;
        };

        Frame getFrame (int index) const;

        // One frame as drawing it at frame size through a scale of `scale` device pixels per
        // frame pixel gives it, its corner `offset` (each part 0 to 1) into device pixel (0, 0):
        // the same pixels, ready to be copied. Kept for the few scales and offsets in use;
        // invalid when the frame cannot be decoded.
        juce::Image getScaledFrame (int index, float scale, juce::Point<float> offset = {}) const;

        // How many frames have been decoded so far (all of them for a stacked picture).
        int getNumDecodedFrames() const;

        // Whether both strips draw from the same decoded pixels.
        bool sharesFramesWith (const FilmStrip& other) const noexcept;

    private:
        struct Frames;

        std::shared_ptr<Frames> frames;
        int numFrames = 0, frameWidth = 0, frameHeight = 0;
    };
}
