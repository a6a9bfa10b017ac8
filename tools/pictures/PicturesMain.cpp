// orbiflux_pictures: draws every picture of the editor into resources/images/.
//
//   orbiflux_pictures <repo>/resources/images
//       writes background.png, the five knob strips (as frame packs: a ZIP archive of one PNG
//       per frame, which the plug-in decodes frame by frame), the two toggles, about_logo.png,
//       logo.svg
//   orbiflux_pictures --preview <out-folder> <repo>/resources/images
//       composites the pictures found in the images folder the way the panel places them, at
//       the editor's three window sizes (640, 960, 1440 wide) and at full size, for a look.
//
// Run by hand after changing the drawing code, look at the previews, commit the pictures and
// rebuild: the plug-in embeds whatever is in resources/images.

#include "Faceplate.h"
#include "Knobs.h"
#include "WordMark.h"
#include "editor/OrbifluxWindowControls.h"
#include "editor/widgets/FilmStrip.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

namespace orbiflux
{

namespace
{
    using namespace orbiflux::pictures;

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // JUCE's FileOutputStream appends to an existing file, so the old picture is removed
        // first; otherwise the new PNG would follow the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        const auto ok = out.openedOk() && png.writeImageToStream (image, out);
        // Flushing before getSize makes the printed size count the bytes just written, since the
        // stream stays open until the function returns.
        out.flush();
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
                  << image.getHeight() << ", " << file.getSize() << " bytes)\n";
        return ok;
    }

    // A strip as a frame pack: frame k as "frame-kkk.png", stored uncompressed (the PNGs are
    // compressed already) with a fixed time, so the same pictures give the same bytes.
    bool writeFramePack (const juce::Image& strip, const StripSpec& spec, const juce::File& file)
    {
        // Entries are only collected here; nothing reaches the disk until writeToStream.
        juce::ZipFile::Builder pack;

        for (int k = 0; k < spec.numFrames; ++k)
        {
            // Frame k is the k-th band of frameHeight rows: with 100-pixel frames, frame 3 covers
            // rows 300 to 399. createCopy gives the encoder an image of its own instead of a view
            // into the strip.
            const auto frame = strip.getClippedImage ({ 0, k * spec.frameHeight, spec.frameWidth, spec.frameHeight }).createCopy();
            juce::MemoryOutputStream png;

            // An encoding failure abandons the pack before the target file is deleted, so the
            // previous pack stays on disk.
            if (! juce::PNGImageFormat().writeImageToStream (frame, png))
                return false;

            // Compression level 0 stores the entry, and the true flag makes the input stream copy
            // the PNG bytes, which outlive the local stream. The builder takes ownership of the
            // stream. Padding to three digits makes "frame-007.png" sort before "frame-010.png".
            pack.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 0,
                           "frame-" + juce::String (k).paddedLeft ('0', 3) + ".png", juce::Time (2000, 0, 1, 0, 0));
        }

        file.deleteFile();
        juce::FileOutputStream out (file);
        const auto ok = out.openedOk() && pack.writeToStream (out, nullptr);
        out.flush();
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << spec.numFrames << " frames of "
                  << spec.frameWidth << " x " << spec.frameHeight << ", " << file.getSize() << " bytes)\n";
        return ok;
    }

    // A frame pack read back as the plug-in reads it, its frames stacked top to bottom.
    juce::Image loadStrip (const juce::File& folder, const StripSpec& spec)
    {
        juce::MemoryBlock data;

        // A missing pack yields a null image rather than an error.
        if (! folder.getChildFile (spec.fileName).loadFileAsData (data))
            return {};

        // The pack is decoded by the plug-in's own FilmStrip, so previews show what the plug-in
        // would show.
        const auto strip = orbiflux::FilmStrip::fromPack (data.getData(), data.getSize());
        // The canvas is cleared to transparent and is frames times frame height tall: 64 frames of
        // 80 px would give 5120 rows.
        juce::Image stacked (juce::Image::ARGB, strip.getFrameWidth(), strip.getFrameHeight() * strip.getNumFrames(), true);
        juce::Graphics g (stacked);

        for (int k = 0; k < strip.getNumFrames(); ++k)
            g.drawImageAt (strip.getFrame (k).image, 0, k * strip.getFrameHeight());

        return stacked;
    }

    // Every picture is attempted even after a failure; &= only records it, so one bad file still
    // lets the rest be written and then makes main return 1.
    bool writeAll (const juce::File& folder)
    {
        folder.createDirectory();
        bool ok = true;
        ok &= writePng (renderFaceplate(), folder.getChildFile ("background.png"));
        ok &= writeFramePack (renderTremoloTypeStrip(), tremoloTypeStrip, folder.getChildFile (tremoloTypeStrip.fileName));
        ok &= writeFramePack (renderPannerTypeStrip(), pannerTypeStrip, folder.getChildFile (pannerTypeStrip.fileName));
        ok &= writeFramePack (renderWaveStrip(), waveStrip, folder.getChildFile (waveStrip.fileName));
        ok &= writeFramePack (renderLargeStrip(), largeStrip, folder.getChildFile (largeStrip.fileName));
        ok &= writeFramePack (renderSmallStrip(), smallStrip, folder.getChildFile (smallStrip.fileName));
        ok &= writePng (renderToggle (false), folder.getChildFile ("toggle_off.png"));
        ok &= writePng (renderToggle (true), folder.getChildFile ("toggle_on.png"));
        ok &= writePng (renderAboutLogo(), folder.getChildFile ("about_logo.png"));

        const auto svgFile = folder.getChildFile ("logo.svg");
        // The two false flags mean no UTF-16 and no byte-order mark, and line ends are forced to
        // "\n", so the file comes out identical on every platform.
        ok &= svgFile.replaceWithText (wordMarkSvg(), false, false, "\n");
        std::cout << "wrote " << svgFile.getFullPathName() << " (" << svgFile.getSize() << " bytes)\n";
        return ok;
    }

    //==========================================================================================
    struct PreviewKnob
    {
        const KnobPlacement& place;
        double value;
    };

    // The panel's own arithmetic: frame = (int) ((frames - 1) * value), drawn at frame size.
    void drawKnob (juce::Graphics& g, const juce::Image& strip, const PreviewKnob& knob)
    {
        const auto& spec = *knob.place.strip;
        // Truncation, not rounding: with 64 frames and value 0.3, 63 * 0.3 = 18.9 gives frame 18.
        // Only value 1.0 reaches the last frame.
        const auto frame = (int) ((float) (spec.numFrames - 1) * (float) knob.value);
        // The slice height comes from the loaded image, while the drawn size comes from the spec,
        // so the frame is scaled to the spec's frame size.
        const auto frameHeight = strip.getHeight() / spec.numFrames;
        g.drawImage (strip, knob.place.topLeft.x, knob.place.topLeft.y, spec.frameWidth, spec.frameHeight,
                     0, frame * frameHeight, strip.getWidth(), frameHeight);
    }

    void drawPreview (juce::Graphics& g, const juce::File& images, bool linkOn)
    {
        // A missing file loads as a null image.
        const auto load = [&images] (const char* name) { return juce::ImageFileFormat::loadFrom (images.getChildFile (name)); };
        g.drawImageAt (load ("background.png"), 0, 0);

        const auto svg = images.getChildFile ("logo.svg").loadFileAsString();
        // The logo is drawn only when the SVG text parses into a drawable.
        if (auto logo = juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8()))
        {
            // The SVG's path is black; it is recoloured to the panel's light colour here.
            logo->replaceColour (juce::Colours::black, colours::cream);
            // drawPreview runs once per preview width, and this flag, set by std::exchange on the
            // first call, limits the logo report to one line per run.
            static bool reported = false;
            if (! std::exchange (reported, true))
                std::cout << "logo: drawable " << logo->getWidth() << " x " << logo->getHeight() << ", content "
                          << logo->getDrawableBounds().toString() << ", panel area " << panelLogoArea (*logo).toString() << "\n";
            logo->drawWithin (g, panelLogoArea (*logo), juce::RectanglePlacement::centred, 1.0f);
        }

        // Stand-ins for the top bar's text children, to judge the rail around them.
        namespace layout = orbiflux::layout;
        // The top bar is laid out at canvas width because everything is drawn in canvas
        // coordinates and scaled by the caller's transform.
        const auto presetBox = layout::presetBoxBounds (canvasWidth);
        g.setColour (colours::cream);
        g.setFont (regularFont (24.0f));
        g.drawText ("00 - INIT", presetBox, juce::Justification::centred);
        for (const auto& row : orbiflux::controls::glyphButtons)
        {
            // "HQ" as it shows while off.
            const auto& button = row.spec;
            g.setColour (button.bold ? layout::lightDimmedColour : colours::cream);
            g.setFont (button.bold ? boldFont (button.fontHeight) : iconFont (button.fontHeight));
            // A button with a code point shows that icon glyph; otherwise it shows its text.
            g.drawText (button.codePoint != 0 ? juce::String::charToString (button.codePoint) : juce::String (button.text),
                        button.bounds (presetBox), juce::Justification::centred);
        }
        g.setColour (colours::cream);
        g.setFont (iconFont ((float) layout::newsBellIconSize));
        g.drawText (juce::String::charToString (zelvora::QV_NewsFeedComponent::bellGlyph), layout::newsBellBounds (presetBox), juce::Justification::centred);
        g.setFont (regularFont (layout::versionFontHeight));
        g.drawText (layout::versionLabelText(), layout::versionLabelBounds (presetBox), juce::Justification::right);

        // Each strip is decoded from its pack on every call, once per preview width.
        const auto large = loadStrip (images, largeStrip), small = loadStrip (images, smallStrip), wave = loadStrip (images, waveStrip);
        const auto tremType = loadStrip (images, tremoloTypeStrip), panType = loadStrip (images, pannerTypeStrip);
        drawKnob (g, tremType, { tremModeKnob, 3.0 / 6.0 });
        drawKnob (g, wave, { tremLfoKnob, 0.0 });
        drawKnob (g, large, { tremRateKnob, 0.3 });
        drawKnob (g, large, { tremAmountKnob, 0.7 });
        drawKnob (g, panType, { panModeKnob, 1.0 });
        drawKnob (g, wave, { panLfoKnob, 0.8 });
        drawKnob (g, large, { panRateKnob, 0.5 });
        drawKnob (g, large, { panAmountKnob, 1.0 });
        drawKnob (g, small, { inGainKnob, 0.5 });
        drawKnob (g, small, { mixKnob, 1.0 });
        drawKnob (g, small, { outGainKnob, 0.0 });

        const auto off = load ("toggle_off.png"), on = load ("toggle_on.png");
        // Sync is always drawn off, and link follows linkOn, so both toggle pictures appear in one
        // preview.
        g.drawImage (off, syncToggleBounds.toFloat());
        g.drawImage (linkOn ? on : off, linkToggleBounds.toFloat());
    }

    bool writePreviews (const juce::File& out, const juce::File& images)
    {
        out.createDirectory();
        bool ok = true;
        namespace layout = orbiflux::layout;
        // The last width is the canvas width itself, giving scale 1 and the full-size preview.
        for (const auto width : { layout::smallWindow.width, layout::defaultWindow.width, layout::bigWindow.width, canvasWidth })
        {
            // If the canvas were 1920 wide, the 960 preview would get a scale of 0.5.
            const auto scale = (float) width / (float) canvasWidth;
            // The height keeps the canvas proportions in integer arithmetic. It is RGB because the
            // faceplate covers the whole area.
            juce::Image preview (juce::Image::RGB, width, width * canvasHeight / canvasWidth, true);
            juce::Graphics g (preview);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawPreview (g, images, true);
            ok &= writePng (preview, out.getChildFile ("preview_" + juce::String (width) + ".png"));

            // Full-size details, to judge the pixels rather than the whole.
            if (width == canvasWidth)
                for (const auto& [name, area] : { std::pair<const char*, juce::Rectangle<int>> { "left", { 0, 60, 760, 640 } }, { "top", { 0, 0, 760, 180 } },
                                                  { "centre", { 640, 60, 640, 710 } },
                                                  { "right", { 1160, 60, 760, 640 } } })
                    ok &= writePng (preview.getClippedImage (area).createCopy(), out.getChildFile ("detail_" + juce::String (name) + ".png"));
        }

        // The knobs and switches at twice their size on the faceplate colour.
        juce::Image sheet (juce::Image::RGB, 2 * (186 + 187 + 66 + 74 + 74 + 40), 2 * 180, true);
        {
            juce::Graphics g (sheet);
            g.fillAll (juce::Colour (0xff333131));
            // Coordinates below are in unscaled pixels, and the sheet image is twice the size of
            // the layout it holds.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            const auto load = [&images] (const char* name) { return juce::ImageFileFormat::loadFrom (images.getChildFile (name)); };
            // x advances by each strip's width plus a 5-pixel gap.
            int x = 5;
            for (const auto& [spec, frame] : { std::pair<const StripSpec*, int> { &largeStrip, 40 }, { &waveStrip, 6 }, { &smallStrip, 90 } })
            {
                const auto strip = loadStrip (images, *spec);
                const auto h = strip.getHeight() / spec->numFrames;
                // Only the chosen frame of each strip is copied: with frame height h, frame 40
                // starts at row 40 * h.
                g.drawImage (strip, x, 5, strip.getWidth(), h, 0, frame * h, strip.getWidth(), h);
                x += strip.getWidth() + 5;
            }
            g.drawImageAt (load ("toggle_off.png"), x, 40);
            // The on toggle sits 79 units right of the off toggle.
            g.drawImageAt (load ("toggle_on.png"), x + 79, 40);
        }
        ok &= writePng (sheet, out.getChildFile ("detail_knobs.png"));
        return ok;
    }
}

} // namespace orbiflux

using namespace orbiflux;

int main (int argc, char** argv)
{
    // Brings up JUCE's GUI side for the whole run, which fonts, images and drawables need.
    juce::ScopedJuceInitialiser_GUI juce;
    // Relative folder arguments are resolved against the working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // Exit codes are 0 when everything was written, 1 when any picture failed and 2 for a wrong
    // command line.
    if (argc == 4 && juce::String (argv[1]) == "--preview")
        return writePreviews (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3])) ? 0 : 1;

    if (argc == 2)
        return writeAll (cwd.getChildFile (argv[1])) ? 0 : 1;

    std::cerr << "usage: orbiflux_pictures <images-folder>\n"
                 "       orbiflux_pictures --preview <out-folder> <images-folder>\n";
    return 2;
}
