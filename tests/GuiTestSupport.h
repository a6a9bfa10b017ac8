#pragma once

// What the editor's tests share, on top of EngineTestSupport.h (with the message pump) and the
// stand-in display and mouse events of support/GuiDriving.h: pictures with known frames, rendering, a
// graphics context that records what a paint call asks for, pictures saved on request, the
// plug-in's dialogs and desktop hand-offs answered in the user's place, and a processor over a
// preset tree of the test's choosing with its editor.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "PanelInWindow.h"
#include "EngineTestSupport.h"
#include "GuiDriving.h"
#include "editor/OrbifluxWindow.h"
#include "editor/PluginEditor.h"
#include "editor/UserDialogs.h"
#include "engine/PluginProcessor.h"
#include "plugin/PluginInstance.h"
#include "editor/DesktopLauncher.h"

namespace orbiflux::test
{
    // Writes a picture as PNG into the folder named by ORBIFLUX_TEST_PNG_DIR, when it is set,
    // so a developer can look at what a test drew. Without it nothing is written. A picture
    // with transparent parts can be put on a background first.
    inline void savePictureIfAsked (const juce::Image& picture, const juce::String& name,
                                    juce::Colour background = juce::Colours::transparentBlack)
    {
        const auto folderPath = juce::SystemStats::getEnvironmentVariable ("ORBIFLUX_TEST_PNG_DIR", {});

        if (folderPath.isEmpty())
            return;

        auto image = picture;

        if (! background.isTransparent())
        {
            image = juce::Image (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (background);
            g.drawImageAt (picture, 0, 0);
        }

        const juce::File folder (folderPath);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Clicks a button the way a user does: the click arrives through the message loop.
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages();
    }

    // Answers the plug-in's dialogs in the user's place from lists the test sets up, and keeps
    // what was asked: every question in `asked` ("file:", "confirm:", "warning:" and its text),
    // the file requests whole, the messages shown as "title|message". Once a list runs out,
    // every further question gets fileAnswer (no file) or okAnswer (Cancel).
    struct ScriptedDialogs : orbiflux::UserDialogs::Responder
    {
        juce::File chooseFile (const orbiflux::UserDialogs::FileRequest& request) override
        {
            asked.add ("file:" + request.title + "|" + request.filePatterns + "|" + juce::String (request.flags));
            fileRequests.push_back (request);

            if (files.empty())
                return fileAnswer;

            auto f = files.front();
            files.pop_front();
            return f;
        }

        bool askOkCancel (const juce::String& title, const juce::String& message) override
        {
            asked.add ("confirm:" + title + "|" + message);

            if (answers.empty())
                return okAnswer;

            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        }

        void showMessage (const juce::String& title, const juce::String& message) override
        {
            asked.add ("warning:" + title + "|" + message);
            messages.add (title + "|" + message);
        }

        std::deque<juce::File> files;
        juce::File fileAnswer;
        std::deque<bool> answers;
        bool okAnswer = false;
        std::vector<orbiflux::UserDialogs::FileRequest> fileRequests;
        juce::StringArray asked, messages;
    };

    // Keeps what the plug-in hands to the desktop (links, folders) instead of opening it.
    struct LaunchRecorder : orbiflux::DesktopLauncher::Capture
    {
        void open (const juce::String& target) override { opened.add (target); }

        juce::StringArray opened;
        orbiflux::DesktopLauncher::ScopedCapture capture { *this };
    };

    // A colour per frame index, so a rendered pixel names the frame it came from.
    inline juce::Colour frameColour (int frame)
    {
        return juce::Colour::fromRGB ((juce::uint8) (frame & 0xff), (juce::uint8) (255 - (frame & 0xff)), (juce::uint8) (17 * (frame >> 8) + 40));
    }

    inline juce::Image makeStrip (int frameWidth, int frameHeight, int frames)
    {
        juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * frames, true);
        juce::Graphics g (strip);

        for (int k = 0; k < frames; ++k)
        {
            g.setColour (frameColour (k));
            g.fillRect (0, k * frameHeight, frameWidth, frameHeight);
        }

        return strip;
    }

    inline juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    inline int countOpaquePixels (const juce::Image& image, juce::uint8 minAlpha = 1)
    {
        int count = 0;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() >= minAlpha)
                    ++count;

        return count;
    }

    inline juce::uint8 maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::uint8 result = 0;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                result = juce::jmax (result, data.getPixelColour (x, y).getAlpha());

        return result;
    }

    // Forwards everything to a software renderer and records images drawn, fonts set and
    // transparency layers (which would allocate an image).
    class RecordingContext : public juce::LowLevelGraphicsContext
    {
    public:
        explicit RecordingContext (const juce::Image& target) : inner (target) {}

        struct DrawnImage
        {
            const void* firstPixel;
            int width, height;
            juce::AffineTransform transform;
        };

        std::vector<DrawnImage> imagesDrawn;
        std::vector<juce::Font> fontsSet;
        int transparencyLayers = 0;
        int pathFills = 0;

        bool isVectorDevice() const override { return false; }
        void setOrigin (juce::Point<int> o) override { inner.setOrigin (o); }
        void addTransform (const juce::AffineTransform& t) override { inner.addTransform (t); }
        float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }
        bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner.clipToRectangle (r); }
        bool clipToRectangleList (const juce::RectangleList<int>& r) override { return inner.clipToRectangleList (r); }
        void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner.excludeClipRectangle (r); }
        void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath (p, t); }
        void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { inner.clipToImageAlpha (i, t); }
        bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return inner.clipRegionIntersects (r); }
        juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
        bool isClipEmpty() const override { return inner.isClipEmpty(); }
        void saveState() override { inner.saveState(); }
        void restoreState() override { inner.restoreState(); }
        void beginTransparencyLayer (float opacity) override { ++transparencyLayers; inner.beginTransparencyLayer (opacity); }
        void endTransparencyLayer() override { inner.endTransparencyLayer(); }
        void setFill (const juce::FillType& f) override { inner.setFill (f); }
        void setOpacity (float o) override { inner.setOpacity (o); }
        void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }
        void fillRect (const juce::Rectangle<int>& r, bool replace) override { inner.fillRect (r, replace); }
        void fillRect (const juce::Rectangle<float>& r) override { inner.fillRect (r); }
        void fillRectList (const juce::RectangleList<float>& r) override { inner.fillRectList (r); }
        void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { ++pathFills; inner.fillPath (p, t); }
        void drawLine (const juce::Line<float>& l) override { inner.drawLine (l); }
        void setFont (const juce::Font& f) override { fontsSet.push_back (f); inner.setFont (f); }
        const juce::Font& getFont() override { return inner.getFont(); }
        void drawGlyph (int glyph, const juce::AffineTransform& t) override { inner.drawGlyph (glyph, t); }

        void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
        {
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            imagesDrawn.push_back ({ data.data, image.getWidth(), image.getHeight(), t });
            inner.drawImage (image, t);
        }

    private:
        juce::LowLevelGraphicsSoftwareRenderer inner;
    };

    // A preset file as the plug-in writes it, with the given normalised values.
    inline void writePreset (const juce::File& file, std::initializer_list<std::pair<const char*, double>> values = {})
    {
        juce::XmlElement element ("Orbiflux_Preset");
        element.setAttribute ("presetName", file.getFileNameWithoutExtension());

        for (const auto& [name, value] : values)
            element.setAttribute (name, value);

        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (element.writeTo (file));
    }

    // A processor as one of JUCE's plug-in wrappers makes it (each tells the processor which
    // it is), in a preset tree of its own, and its editor.
    struct WrappedEditor
    {
        explicit WrappedEditor (juce::AudioProcessor::WrapperType wrapper)
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
            processor = orbiflux::createPluginInstance();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            editor.reset (dynamic_cast<OrbifluxAudioProcessorEditor*> (processor->createEditor()));
        }

        ~WrappedEditor()
        {
            editor.reset();
            processor.reset();
        }

        ScopedBaseFolder tree;
        std::unique_ptr<OrbifluxAudioProcessor> processor;
        std::unique_ptr<OrbifluxAudioProcessorEditor> editor;
    };

    // The centres of the bottom row's controls (IN, SYNC, MIX, LINK, OUT) on the canvas.
    inline std::vector<juce::Point<float>> bottomRowCentres()
    {
        namespace layout = orbiflux::layout;
        return { layout::inGainKnob.centre(), layout::syncToggleBounds.toFloat().getCentre(), layout::mixKnob.centre(),
                 layout::linkToggleBounds.toFloat().getCentre(), layout::outGainKnob.centre() };
    }

    // A processor whose preset tree holds the given files (paths relative to the presets
    // folder), and an editor on it; `dialogs` answers every question meanwhile.
    struct EditorFixture
    {
        explicit EditorFixture (juce::StringArray presetFiles = { "Factory/00 - INIT.zvp", "Factory/Bright.zvp", "Factory/Deep.zvp" })
        {
            for (const auto& relative : presetFiles)
                writePreset (tree.presetsFolder().getChildFile (relative));

            processor = orbiflux::createPluginInstance();
            openEditor();
        }

        ~EditorFixture()
        {
            editor.reset();
            processor.reset();
        }

        // With `settle`, waits for the first refresh tick, which may label the preset box anew.
        void openEditor (bool settle = true)
        {
            editor.reset (dynamic_cast<OrbifluxAudioProcessorEditor*> (processor->createEditor()));
            // Without `settle` no message runs, so no refresh tick either, however long the
            // editor took to build.
            if (settle)
                pumpMessages (80);
        }

        zelvora::QV_Orbiflux_Window& panel() { return *editor->mainPanel; }
        zelvora::QV_PresetMenu& presetBox() { return panel().presetMenu; }
        juce::File presetFile (const juce::String& relative) const { return tree.presetsFolder().getChildFile (relative); }

        juce::AudioProcessorParameter& parameter (int index) { return *processor->getParameters()[index]; }

        ScopedBaseFolder tree;
        std::unique_ptr<OrbifluxAudioProcessor> processor;
        std::unique_ptr<OrbifluxAudioProcessorEditor> editor;
        ScriptedDialogs scriptedDialogs;
        ScriptedDialogs* dialogs = &scriptedDialogs;
        orbiflux::UserDialogs::ScopedResponder responder { scriptedDialogs };
    };
}
