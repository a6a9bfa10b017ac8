#pragma once

#include <juce_core/juce_core.h>
#include "settings/WindowSizes.h"

namespace orbiflux
{

// The folder tree of the plug-in. Default paths end with "/"; paths read from the settings
// file are taken as written.
struct PluginPaths
{
    juce::String baseFolder;
    juce::String defaultSettingsPath;
    juce::String defaultPresetsPath;
    juce::String defaultSamplesPath;
    juce::String settingsPath;
    juce::String presetsPath;
    juce::String samplesPath;
    juce::String defaultIrFilesPath;
    juce::String irFilesPath;
    juce::String defaultMidiMapsPath;
    juce::String midiMapsPath;
};

// One numeric setting by key, kept in the settings file's "CUSTOM_SETTINGS" element.
struct CustomSetting
{
    juce::String key;
    double value = 0.0;
    int index = 0;  // position in customSettings when the record was added
};

// The settings holder of one processor instance: folder tree, user choices, saved editor
// size, preset workflow state and custom settings, with the settings file they live in.
class PluginSettings
{
public:
    PluginSettings();

    // Builds the folder tree, creates the settings and MIDI folders, reads the settings file
    // and writes it when it is missing or older than this build's format. A folder that could
    // not be created or a file that could not be written is kept in folderStatus.
    void loadSettings();

    // Writes the settings file into settingsPath; the result says why when it could not.
    juce::Result saveSettings();

    // The file saveSettings writes: settingsFileName in settingsPath.
    juce::File getSettingsFile() const;

    double getCustomSetting (const juce::String& key, double fallback) const;
    void setCustomSetting (const juce::String& key, double value);

    // Failures of the folder tree, in words the editor can show as they stand.
    static juce::Result couldNotCreate (const juce::File& folder);
    static juce::Result couldNotWrite (const juce::File& file);

    // Why a file could not be written, in a sentence for a message box.
    static juce::String describeWriteFailure (const juce::File& file);

    // Creates the presets folder when it is not there yet (a fresh install has none until the
    // first save); the result names the folder when it could not be created.
    juce::Result createPresetsFolder();

    // Where presets are saved unless the user chose otherwise: the presets folder's "User"
    // sub-folder when there is one, else the presets folder itself.
    juce::File getDefaultPresetSaveLocation() const;

    // Whether a file of this name can exist in its folder: the name within the file system's
    // limit on one name (in its own encoding), the whole path within the system's limit.
    static bool fitsFileSystem (const juce::File& file);

    // The start-up preset "00 - INIT": the first such file in the first level of sub-folders
    // of the presets folder, in the order the file system lists them; none gives File().
    static juce::File findInitPreset (const juce::String& presetsPath);

    // The folder the whole tree hangs off: getDefaultBaseFolder(), unless a process-wide
    // override is set (the test suite roots every tree in a temporary folder). An empty File
    // removes the override.
    static void setBaseFolderOverride (const juce::File& folder);
    static juce::File getBaseFolderOverride();
    static juce::File getBaseFolder();

    // For test programs: the news service address every processor built afterwards uses,
    // whatever its settings file says; an empty address means no news service at all (no
    // request is made). Only a loopback address or none belongs here. Without this override,
    // a program that has rooted the folder tree elsewhere gets no news service either.
    static void setNewsServiceOverride (const juce::String& baseAddress);
    static void clearNewsServiceOverride();
    static bool getNewsServiceOverride (juce::String& baseAddress);
    // On Linux the user's own data folder: $XDG_DATA_HOME, or ~/.local/share when that is
    // unset or not an absolute path (the base-directory rules); a folder shared by every user
    // would be writable by root alone. Elsewhere the machine's shared documents folder.
    static juce::File getDefaultBaseFolder();

    static juce::String getRootTag();
    static juce::String getOlderRootTag();

    static constexpr const char* productName = "Orbiflux";
    static constexpr const char* makerFolderName = "Zelvora";
    static constexpr const char* settingsFileExtension = ".zvs";
    static constexpr const char* presetFileExtension = ".zvp";
    static constexpr const char* initPresetName = "00 - INIT";

    // The size kept for "Save GUI Size" until the editor has stored one, also what a settings
    // file without one reads as: the default window's width, at a height that is none of the
    // window's sizes but what the settings file has always said.
    static constexpr int initialSavedWidth = defaultWindow.width;
    static constexpr int initialSavedHeight = 540;

    PluginPaths paths;
    int settingsVersion = 3;
    int loadedSettingsVersion = 0;
    int savedWidth = initialSavedWidth;
    int savedHeight = initialSavedHeight;
    juce::String settingsFileName;
    juce::File presetSaveLocation;
    juce::File initPresetFile;
    bool presetModified = false;
    bool newsfeedDisabled = false;
    bool guiSizeSaved = false;
    bool usingLegacyParameters = false;
    juce::Array<CustomSetting> customSettings;

    // The news service: a credential for it (none by default) and, when set, other addresses
    // than the maker's own. Written back only when set; the credential is kept nowhere else.
    juce::String newsCredential;
    juce::String newsBaseAddress;
    juce::String newsEndpoint;
    // Ok, or the first folder or file of the tree that the last loadSettings could not
    // create or write, in words the editor can show as they stand.
    juce::Result folderStatus { juce::Result::ok() };

private:
    void loadSettings (bool mayStartOver);
    void readSettings (const juce::XmlElement& root);
    void keepFirstFailure (const juce::Result& result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettings)
};

} // namespace orbiflux
