// Saves a preset as a new user does: the built Standalone on a fresh data folder, on a virtual
// display, driven with xdotool through the real save dialog. The save button, a name typed
// without extension, Enter; then the preset file must be in the presets folder and the preset
// box must show its name. Run it under scripts/with-display.sh:
//
//     orbiflux_standalone_save_check <Standalone executable> <folder for the screenshots>
//
// The screen of every step is kept in that folder as a PNG file. The editor is found on the
// screen by its preset bar (the preset box between its buttons) as this program renders it off
// screen, before the save with "Default" in the box and after it with "My Sound": so the box
// is checked pixel for pixel, and nothing is clicked before the editor has been found. Every
// wait is bounded and generous, for a loaded machine.

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "editor/OrbifluxWindow.h"
#include "editor/PanelLayout.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "plugin/PluginInstance.h"
#include "settings/PluginSettings.h"

// Last: X11's macros (None, KeyPress, Status...) would break JUCE's declarations.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orbiflux
{

namespace
{
    constexpr const char* typedName = "My Sound";

    struct CheckFailed : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    void require (bool condition, const juce::String& what)
    {
        if (! condition)
            throw CheckFailed (what.toStdString());
    }

    // Polls until the condition holds or the time is up; true when it held.
    bool waitFor (int milliseconds, const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        for (;;)
        {
            if (condition())
                return true;

            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (100);
        }
    }

    // One run of a command; its standard output.
    juce::String runCommand (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut))
            throw CheckFailed (("could not start " + command[0]).toStdString());

        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (30000);
        return output;
    }

    juce::String xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        return runCommand (command);
    }

    // The first visible window with exactly this title, or an empty text.
    juce::String findWindow (const juce::String& title)
    {
        return juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^" + title + "$" }).trim())[0];
    }

    juce::Rectangle<int> windowBounds (const juce::String& window)
    {
        juce::StringPairArray values;

        for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", window })))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
    }

    void clickAt (juce::Point<int> p)
    {
        xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" });
    }

    // A picture as plain 0xRRGGBB values, row by row: quick to compare at many offsets.
    struct Picture
    {
        int width = 0, height = 0;
        std::vector<juce::uint32> pixels;

        juce::uint32 at (int x, int y) const { return pixels[(size_t) (y * width + x)]; }

        static Picture of (const juce::Image& image)
        {
            Picture picture { image.getWidth(), image.getHeight(), {} };
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    picture.pixels.push_back (data.getPixelColour (x, y).getARGB() & 0xffffff);

            return picture;
        }

        juce::Image toImage() const
        {
            juce::Image image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), false);
            juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    data.setPixelColour (x, y, juce::Colour (0xff000000 | at (x, y)));

            return image;
        }
    };

    // Whether two pixels differ visibly; anti-aliasing may differ a little at glyph edges.
    bool differ (juce::uint32 p, juce::uint32 q)
    {
        int sum = 0;

        for (int shift : { 0, 8, 16 })
            sum += std::abs ((int) ((p >> shift) & 0xff) - (int) ((q >> shift) & 0xff));

        return sum > 48;
    }

    // How many pixels of `part` differ from `whole` with part's corner at (x, y) in whole;
    // counting stops a little past `enough`.
    int differingPixels (const Picture& whole, int x, int y, const Picture& part, int enough = 1 << 30)
    {
        int count = 0;

        for (int row = 0; row < part.height && count <= enough; ++row)
            for (int column = 0; column < part.width; ++column)
                if (differ (whole.at (x + column, y + row), part.at (column, row)))
                    ++count;

        return count;
    }

    int differingPixels (const Picture& a, const Picture& b)
    {
        if (a.width != b.width || a.height != b.height)
            return a.width * a.height;

        return differingPixels (a, 0, 0, b);
    }

    constexpr int allowedDifferingPixels = 12;

    bool isBlank (const Picture& picture)
    {
        return std::all_of (picture.pixels.begin(), picture.pixels.end(), [&] (auto p) { return p == picture.pixels.front(); });
    }

    // The X server's screen, read back.
    class Screen
    {
    public:
        Screen() : display (XOpenDisplay (nullptr))
        {
            require (display != nullptr, "no X display (run this under scripts/with-display.sh)");
        }

        ~Screen() { XCloseDisplay (display); }

        juce::Rectangle<int> bounds() const
        {
            const auto* screen = DefaultScreenOfDisplay (display);
            return { 0, 0, WidthOfScreen (screen), HeightOfScreen (screen) };
        }

        Picture grab (juce::Rectangle<int> wanted) const
        {
            const auto area = wanted.getIntersection (bounds());
            Picture picture { area.getWidth(), area.getHeight(), {} };

            if (area.isEmpty())
                return picture;

            auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
            require (x != nullptr, "could not read the screen");
            picture.pixels.reserve ((size_t) (area.getWidth() * area.getHeight()));

            for (int row = 0; row < area.getHeight(); ++row)
                for (int column = 0; column < area.getWidth(); ++column)
                {
                    const auto pixel = XGetPixel (x, column, row);
                    picture.pixels.push_back ((juce::uint32) (((pixel & x->red_mask) >> 16 << 16)
                                                              | ((pixel & x->green_mask) >> 8 << 8)
                                                              | (pixel & x->blue_mask)));
                }

            XDestroyImage (x);
            return picture;
        }

        // What a window manager's close does: asks the window to close, as its own close
        // button would.
        void askToClose (const juce::String& window) const
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = (Window) window.getLargeIntValue();
            event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
            XFlush (display);
        }

    private:
        Display* display;

        JUCE_DECLARE_NON_COPYABLE (Screen)
    };

    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Where things are in the editor at its default size, and how its preset bar looks there
    // (the preset box between its buttons), from an editor of our own on a preset tree that
    // holds the given presets. The buttons' sharp glyphs pin the bar down to the pixel, where a
    // dim "Default" alone would not.
    struct Reference
    {
        juce::Rectangle<int> presetBar;
        juce::Point<int> saveButton;
        Picture presetBarImage;
        // Bright pixels of the bar's glyphs, spread over it: a place where these do not show is
        // turned down before the whole bar is compared.
        std::vector<juce::Point<int>> landmarks;
    };

    Reference renderReference (const juce::StringArray& presets, const juce::String& currentPreset)
    {
        const auto tree = juce::File::createTempFile ("orbiflux-reference");
        tree.createDirectory();
        PluginSettings::setBaseFolderOverride (tree);
        Reference reference;

        for (const auto& name : presets)
        {
            juce::XmlElement preset ("Orbiflux_Preset");
            preset.setAttribute ("presetName", name);
            const auto file = tree.getChildFile ("Zelvora/Presets/Orbiflux").getChildFile (name + PluginSettings::presetFileExtension);
            file.getParentDirectory().createDirectory();
            preset.writeTo (file);
        }

        {
            const auto processorOwner = orbiflux::createPluginInstance();
            auto& processor = *processorOwner;
            processor.setCurrentPresetName (currentPreset);
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            editor->setSize (layout::defaultWindow.width, layout::defaultWindow.height);
            auto& panel = *dynamic_cast<OrbifluxAudioProcessorEditor&> (*editor).mainPanel;
            panel.refreshGUI();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

            const auto areaOf = [&] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };

            // From the randomize button to the delete button, inside the box's top and bottom
            // edges, which fall between pixels at this size.
            const auto box = areaOf (panel.presetMenu);
            reference.presetBar = areaOf (*panel.randButton).getUnion (areaOf (*panel.delButton))
                                      .withTop (box.getY() + 3).withBottom (box.getBottom() - 3);
            reference.saveButton = areaOf (*panel.saveButton).getCentre();
            reference.presetBarImage = Picture::of (editor->createComponentSnapshot (reference.presetBar));

            const auto& bar = reference.presetBarImage;
            std::vector<juce::Point<int>> bright;

            for (int y = 0; y < bar.height; ++y)
                for (int x = 0; x < bar.width; ++x)
                    if ((bar.at (x, y) & 0xff) > 200 && ((bar.at (x, y) >> 8) & 0xff) > 200)
                        bright.push_back ({ x, y });

            for (size_t i = 0; i < bright.size(); i += juce::jmax ((size_t) 1, bright.size() / 32))
                reference.landmarks.push_back (bright[i]);

            require (reference.landmarks.size() >= 16, "the preset bar drawn off screen has too few bright pixels to be found by");
        }

        PluginSettings::setBaseFolderOverride ({});
        tree.deleteRecursively();
        return reference;
    }

    // The editor's top-left corner on the screen, found by the reference's preset bar within
    // the window (with a margin: the window manager's figures may be a few pixels off). Every
    // place is tried, but most are turned down after a pixel or two.
    std::optional<juce::Point<int>> locate (const Screen& screen, const juce::String& window, const Reference& reference)
    {
        const auto area = windowBounds (window).expanded (16).getIntersection (screen.bounds());
        const auto shot = screen.grab (area);
        const auto& bar = reference.presetBarImage;

        for (int y = 0; y + bar.height <= shot.height; ++y)
            for (int x = 0; x + bar.width <= shot.width; ++x)
            {
                const auto landmarksMatch = std::all_of (reference.landmarks.begin(), reference.landmarks.end(), [&] (auto p)
                {
                    return ! differ (shot.at (x + p.x, y + p.y), bar.at (p.x, p.y));
                });

                if (landmarksMatch && differingPixels (shot, x, y, bar, allowedDifferingPixels) <= allowedDifferingPixels)
                    return area.getPosition() + juce::Point<int> (x, y) - reference.presetBar.getPosition();
            }

        return std::nullopt;
    }

    juce::String presetNameInState (const juce::File& standaloneSettings)
    {
        const auto properties = juce::parseXML (standaloneSettings);
        require (properties != nullptr, "the Standalone kept no settings file");

        for (auto* value : properties->getChildWithTagNameIterator ("VALUE"))
        {
            if (value->getStringAttribute ("name") != "filterState")
                continue;

            juce::MemoryBlock state;
            require (state.fromBase64Encoding (value->getStringAttribute ("val")), "the kept state is not readable");
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            require (xml != nullptr, "the kept state holds no XML");
            return xml->getStringAttribute ("presetName");
        }

        throw CheckFailed ("the Standalone kept no state");
    }

    void runCheck (const juce::File& standalone, const juce::File& screenshots, juce::ChildProcess& app)
    {
        Screen screen;
        int step = 0;
        const auto keepScreen = [&] (const juce::String& what)
        {
            writePng (screen.grab (screen.bounds()).toImage(), screenshots.getChildFile (juce::String (++step) + "-" + what + ".png"));
        };

        const auto before = renderReference ({}, {});
        const auto after = renderReference ({ typedName }, typedName);

        // A fresh data folder in this build's test data (never the user's), holding only a
        // settings file with the news feed off, so that nothing reaches the network.
        const auto dataHome = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("standalone-save");
        dataHome.deleteRecursively();
        const auto settingsFolder = dataHome.getChildFile ("Zelvora/Settings");
        settingsFolder.createDirectory();
        require (settingsFolder.getChildFile ("Orbiflux.zvs").replaceWithText (
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                     "<ZELPLG_1148872802_Plugin_Settings pluginName=\"Orbiflux\" settingsVersion=\"3\" newsfeedDisabled=\"1\"/>\r\n"),
                 "could not write the settings file");
        const auto home = dataHome.getChildFile ("home");
        home.createDirectory();
        const auto presetsFolder = dataHome.getChildFile ("Zelvora/Presets/Orbiflux");

        ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CACHE_HOME", dataHome.getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        require (app.start (juce::StringArray { standalone.getFullPathName() }, 0), "could not start the Standalone");

        juce::String window;
        require (waitFor (60000, [&] { return (window = findWindow ("Orbiflux")).isNotEmpty(); }), "the Standalone's window did not appear");

        // The editor is drawn and found on the screen, its preset box that of a fresh install:
        // a dim "Default".
        std::optional<juce::Point<int>> origin;
        const bool drawn = waitFor (60000, [&] { return (origin = locate (screen, window, before)).has_value(); });
        keepScreen ("started");
        require (drawn, "the editor's preset bar was not found, or its box does not show \"Default\"");
        require (! presetsFolder.exists(), "the presets folder exists before the first save");

        clickAt (*origin + after.saveButton);

        juce::String dialog;
        require (waitFor (30000, [&] { return (dialog = findWindow ("Save Preset")).isNotEmpty(); }), "the save dialog did not open");

        // Drawn and still: the same picture twice in a row, a quarter of a second apart.
        const auto dialogBounds = windowBounds (dialog);
        Picture last;
        const bool settled = waitFor (30000, [&]
        {
            juce::Thread::sleep (250);
            auto now = screen.grab (dialogBounds);
            const bool same = ! last.pixels.empty() && differingPixels (now, last) == 0 && ! isBlank (now);
            last = now;
            return same;
        });
        keepScreen ("dialog");
        require (settled, "the save dialog was not drawn");
        require (presetsFolder.isDirectory(), "the presets folder was not made before the dialog opened");

        // The file name field runs along the bottom of the dialog, above its buttons.
        clickAt ({ dialogBounds.getCentreX(), dialogBounds.getBottom() - 62 });
        xdotool ({ "type", "--delay", "50", typedName });
        juce::Thread::sleep (300);
        keepScreen ("typed");
        xdotool ({ "key", "Return" });

        const auto saved = presetsFolder.getChildFile (juce::String (typedName) + PluginSettings::presetFileExtension);
        const bool written = waitFor (30000, [&] { return saved.existsAsFile() && findWindow ("Save Preset").isEmpty(); });
        const bool shown = written && waitFor (20000, [&] { return locate (screen, window, after).has_value(); });
        keepScreen ("saved");

        if (! shown)
            writePng (after.presetBarImage.toImage(), screenshots.getChildFile ("preset-bar-expected.png"));

        require (written, "\"" + saved.getFullPathName() + "\" was not written");
        require (! presetsFolder.getChildFile (typedName).exists(), "a file was written without the preset extension");
        const auto xml = juce::parseXML (saved);
        require (xml != nullptr && xml->getStringAttribute ("presetName") == typedName, "the preset file does not name itself \"My Sound\"");
        require (shown, "the preset box does not show \"My Sound\"");

        // Closed as the window manager closes it: the Standalone keeps its state on the way out.
        screen.askToClose (window);
        require (waitFor (30000, [&] { return ! app.isRunning(); }), "the Standalone did not quit");
        require (presetNameInState (home.getChildFile (".config/Orbiflux.settings")) == typedName,
                 "the state kept on quitting does not name \"My Sound\"");
    }
}

} // namespace orbiflux

using namespace orbiflux;

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " <Standalone executable> <folder for the screenshots>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginSettings::setNewsServiceOverride ({});

    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto standalone = here.getChildFile (argv[1]);
    const auto screenshots = here.getChildFile (argv[2]);
    screenshots.deleteRecursively();
    screenshots.createDirectory();

    juce::ChildProcess app;
    int result = 0;

    try
    {
        runCheck (standalone, screenshots, app);
        std::cout << "saved through the real dialog; screens in " << screenshots.getFullPathName() << "\n";
    }
    catch (const CheckFailed& failure)
    {
        std::cerr << "FAILED: " << failure.what() << "\n(screens in " << screenshots.getFullPathName() << ")\n";
        result = 1;
    }

    if (app.isRunning())
        app.kill();

    return result;
}
