/*
 * Keeps the plug-in's per-user settings: it derives a folder tree under a base folder, reads and
 * writes one XML settings file there, and holds a list of keyed numeric custom settings.
 * loadSettings sets every path to its default and creates the settings and MIDI-map folders. It
 * then writes a fresh file, reads a current-format file through readSettings, or deletes an
 * old-format file and starts over once. saveSettings writes the current state back, and
 * keepFirstFailure keeps the first folder or write failure in folderStatus. Process-wide overrides
 * of the base folder and the news service address sit in function-local statics behind one spin
 * lock, so any thread may set them before loading.
 */
#include "settings/PluginSettings.h"
#include "settings/FileWriting.h"
#include "settings/XmlReading.h"

#include <cmath>
#include <iterator>
#include <cstdlib>

namespace orbiflux
{

#if ! JUCE_WINDOWS
 #include <climits>
 #include <unistd.h>
#endif

namespace
{
    // This one lock guards both the base-folder override and the news-service override.
    juce::SpinLock& baseFolderOverrideLock()
    {
        static juce::SpinLock lock;
        return lock;
    }

    // An empty File means no override, and getBaseFolder then falls back to the default folder.
    juce::File& baseFolderOverride()
    {
        static juce::File folder;
        return folder;
    }

    // active tells an override to an empty address apart from no override at all.
    struct NewsServiceOverride
    {
        bool active = false;
        juce::String baseAddress;
    };

    NewsServiceOverride& newsServiceOverride()
    {
        static NewsServiceOverride o;
        return o;
    }

    // The news service's attributes, after the ones every version writes.
    constexpr const char* newsServiceAttributes[] = { "newsBaseAddress", "newsEndpoint", "newsCredential" };

    // Tag of the child element that holds the custom settings as attributes, one per key.
    constexpr const char* customSettingsTag = "CUSTOM_SETTINGS";

    // The four-character plug-in code as the settings file has always spelled it.
    constexpr const char* pluginCodeText = "1148872802";

    // A missing attribute gives fallback; a present one always goes through readLeadingInt,
    // whatever its text.
    int readIntAttribute (const juce::XmlElement& element, const char* name, int fallback)
    {
        return element.hasAttribute (name) ? orbiflux::readLeadingInt (element.getStringAttribute (name))
                                           : fallback;
    }
}

PluginSettings::PluginSettings()
    : settingsFileName (juce::String (productName) + settingsFileExtension)
{
}

// The current format's tag, "ZELPLG_1148872802_Plugin_Settings"; the older tag is the same without
// the "ZELPLG_" prefix.
juce::String PluginSettings::getRootTag()
{
    return juce::String ("ZELPLG_") + pluginCodeText + "_Plugin_Settings";
}

juce::String PluginSettings::getOlderRootTag()
{
    return juce::String (pluginCodeText) + "_Plugin_Settings";
}

void PluginSettings::setBaseFolderOverride (const juce::File& folder)
{
    const juce::SpinLock::ScopedLockType lock (baseFolderOverrideLock());
    baseFolderOverride() = folder;
}

juce::File PluginSettings::getBaseFolderOverride()
{
    const juce::SpinLock::ScopedLockType lock (baseFolderOverrideLock());
    return baseFolderOverride();
}

juce::File PluginSettings::getBaseFolder()
{
    const auto folder = getBaseFolderOverride();

    if (folder != juce::File())
        return folder;

    return getDefaultBaseFolder();
}

juce::File PluginSettings::getDefaultBaseFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // A null from getenv gives an empty String, which is not absolute, so a missing or relative
    // XDG_DATA_HOME both fall back to ~/.local/share.
    const juce::String dataHome (juce::CharPointer_UTF8 (std::getenv ("XDG_DATA_HOME")));

    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome);

    return juce::File ("~/.local/share");
   #else
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
   #endif
}

void PluginSettings::setNewsServiceOverride (const juce::String& baseAddress)
{
    const juce::SpinLock::ScopedLockType lock (baseFolderOverrideLock());
    newsServiceOverride() = { true, baseAddress };
}

void PluginSettings::clearNewsServiceOverride()
{
    const juce::SpinLock::ScopedLockType lock (baseFolderOverrideLock());
    newsServiceOverride() = {};
}

// Copies the address out under the lock; baseAddress is left untouched when no override is active.
bool PluginSettings::getNewsServiceOverride (juce::String& baseAddress)
{
    const juce::SpinLock::ScopedLockType lock (baseFolderOverrideLock());

    if (! newsServiceOverride().active)
        return false;

    baseAddress = newsServiceOverride().baseAddress;
    return true;
}

void PluginSettings::loadSettings()
{
    loadSettings (true);
}

// mayStartOver is false only on the single recursive call made after an old-format file is
// deleted.
void PluginSettings::loadSettings (bool mayStartOver)
{
    paths.baseFolder = getBaseFolder().getFullPathName();

    const auto makerFolder = paths.baseFolder + "/" + makerFolderName;
    paths.defaultSettingsPath = makerFolder + "/Settings/";
    paths.defaultPresetsPath = makerFolder + "/Presets/" + productName + "/";
    paths.defaultIrFilesPath = makerFolder + "/IRs/" + productName + "/";
    paths.defaultMidiMapsPath = makerFolder + "/MIDI/" + productName + "/";
    paths.defaultSamplesPath = makerFolder + "/Samples/" + productName + "/";

    paths.settingsPath = paths.defaultSettingsPath;
    paths.presetsPath = paths.defaultPresetsPath;
    paths.samplesPath = paths.defaultSamplesPath;
    paths.irFilesPath = paths.defaultIrFilesPath;
    paths.midiMapsPath = paths.defaultMidiMapsPath;
    // This stays at the current version unless readSettings reads a version from the file, so only
    // a file naming an older version is written again below.
    loadedSettingsVersion = settingsVersion;
    folderStatus = juce::Result::ok();

    // Only the settings and MIDI-map folders are made here; the presets folder is made by
    // createPresetsFolder.
    for (const auto& path : { paths.settingsPath, paths.midiMapsPath })
    {
        const juce::File folder (path);

        if (! folder.isDirectory())
            keepFirstFailure (folder.createDirectory().failed() ? couldNotCreate (folder) : juce::Result::ok());
    }

    // Always the default settings folder: a settingsPath saved in the file takes effect for
    // later saves only.
    const juce::File settingsFile (paths.settingsPath + settingsFileName);

    if (! settingsFile.exists())
    {
        keepFirstFailure (saveSettings());
    }
    else
    {
        // A file that fails to parse or has an unknown root tag leaves the defaults in place and
        // is not rewritten, as loadedSettingsVersion is still current.
        if (auto root = orbiflux::parseXmlFile (settingsFile))
        {
            if (root->getTagName().equalsIgnoreCase (getRootTag()))
            {
                readSettings (*root);
            }
            else if (root->getTagName().equalsIgnoreCase (getOlderRootTag()))
            {
                // Nothing of the old format is carried over: start again from the defaults.
                // Once only, so a file that keeps coming back cannot loop. A write-protected
                // file stays, and the defaults hold for this session only.
                root.reset();

                // The file is deleted before mayStartOver is checked: on the second pass an old
                // file that reappeared is still removed, but no third pass follows.
                if (! isWriteProtected (settingsFile) && settingsFile.deleteFile() && mayStartOver)
                {
                    loadSettings (false);
                    // The inner call has already set presetSaveLocation, so the rest of this pass
                    // is skipped.
                    return;
                }
            }
        }

        if (loadedSettingsVersion < settingsVersion)
            keepFirstFailure (saveSettings());
    }

    // Set last, once the presets path is final, because it depends on which folders exist.
    presetSaveLocation = getDefaultPresetSaveLocation();
}

juce::Result PluginSettings::createPresetsFolder()
{
    // A relative or empty presetsPath, for example one read from the file, is refused rather than
    // resolved against the working directory.
    if (! juce::File::isAbsolutePath (paths.presetsPath))
        return juce::Result::fail ("Could not create the folder " + paths.presetsPath);

    const juce::File folder (paths.presetsPath);

    if (folder.isDirectory())
        return juce::Result::ok();

    // isDirectory is checked again after createDirectory reports success, so only a folder that
    // really exists counts.
    return folder.createDirectory().wasOk() && folder.isDirectory() ? juce::Result::ok() : couldNotCreate (folder);
}

juce::File PluginSettings::getDefaultPresetSaveLocation() const
{
    const juce::File userPresets (paths.presetsPath + "User/");
    return userPresets.isDirectory() ? userPresets : juce::File (paths.presetsPath);
}

bool PluginSettings::fitsFileSystem (const juce::File& file)
{
   #if JUCE_WINDOWS
    // NTFS and FAT count UTF-16 units: 255 per name, 32767 per path with the long-path prefix.
    const auto utf16Units = [] (const juce::String& s) { return s.toUTF16().sizeInBytes() / sizeof (juce::CharPointer_UTF16::CharType) - 1; };
    // Counts UTF-16 units without the terminator: "ab" gives 6 bytes / 2 - 1 = 2.
    return utf16Units (file.getFileName()) <= 255 && utf16Units (file.getFullPathName()) < 32767;
   #else
    // The limit of the file system the file would land on: that of its nearest existing folder.
    auto folder = file.getParentDirectory();

    // Walks up until it reaches an existing folder or the root, whose parent is itself.
    while (! folder.isDirectory() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();

    auto nameMax = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);

    // pathconf gives -1 on error or when there is no limit; 255 stands in then.
    if (nameMax <= 0)
        nameMax = 255;

    // Both limits are in UTF-8 bytes; the path must be strictly shorter than PATH_MAX, which
    // includes the terminating zero.
    return file.getFileName().getNumBytesAsUTF8() <= (size_t) nameMax
        && file.getFullPathName().getNumBytesAsUTF8() < (size_t) PATH_MAX;
   #endif
}

void PluginSettings::readSettings (const juce::XmlElement& root)
{
    // A file for another product is ignored whole, and loadedSettingsVersion stays at the current
    // version.
    if (root.getStringAttribute ("pluginName") != productName)
        return;

    // A missing settingsVersion reads as 0, older than the current version, so loadSettings
    // rewrites the file.
    loadedSettingsVersion = readIntAttribute (root, "settingsVersion", 0);

    paths.presetsPath = root.getStringAttribute ("presetsPath", paths.defaultPresetsPath);
    paths.samplesPath = root.getStringAttribute ("samplesPath", paths.defaultSamplesPath);
    paths.settingsPath = root.getStringAttribute ("settingsPath", paths.defaultSettingsPath);
    paths.irFilesPath = root.getStringAttribute ("irFilesPath", paths.defaultIrFilesPath);
    paths.midiMapsPath = root.getStringAttribute ("midiMapsPath", paths.defaultMidiMapsPath);

    savedWidth = readIntAttribute (root, "savedWidth", initialSavedWidth);
    savedHeight = readIntAttribute (root, "savedHeight", initialSavedHeight);

    newsfeedDisabled = root.getBoolAttribute ("newsfeedDisabled", false);
    guiSizeSaved = root.getBoolAttribute ("guiSizeSaved", false);
    usingLegacyParameters = root.getBoolAttribute ("usingLegacyParameters", false);

    // Paired by position with newsServiceAttributes, so both arrays must keep the same order; a
    // missing attribute reads as an empty string.
    juce::String* newsServiceMembers[] = { &newsBaseAddress, &newsEndpoint, &newsCredential };

    for (size_t i = 0; i < std::size (newsServiceAttributes); ++i)
        *newsServiceMembers[i] = root.getStringAttribute (newsServiceAttributes[i]);

    // Only the first child whose tag matches, ignoring case, is read. A value that is not a number
    // reads as 0.
    for (auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (customSettingsTag))
            continue;

        customSettings.clear();

        // Each record's index is its position i in the list, and getCustomSetting and
        // setCustomSetting reach the record through it.
        for (int i = 0; i < child->getNumAttributes(); ++i)
            customSettings.add ({ child->getAttributeName (i), child->getAttributeValue (i).getDoubleValue(), i });

        break;
    }
}

// Once a failure is stored, later results are ignored; only loadSettings resets folderStatus to
// ok.
void PluginSettings::keepFirstFailure (const juce::Result& result)
{
    if (folderStatus.wasOk())
        folderStatus = result;
}

juce::Result PluginSettings::couldNotCreate (const juce::File& folder)
{
    return juce::Result::fail ("Could not create the folder " + folder.getFullPathName());
}

// The checks run in order and the first match gives the reason; when none matches, the message has
// no reason.
juce::Result PluginSettings::couldNotWrite (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    juce::String reason;

    if (! folder.isDirectory())
        reason = ": its folder does not exist";
    else if (file.isDirectory())
        reason = ": a folder of that name is in the way";
    else if (! folder.hasWriteAccess())
        reason = ": no permission to write in its folder";
    else if (isWriteProtected (file))
        reason = ": the file is write-protected";

    return juce::Result::fail ("Could not write " + file.getFullPathName() + reason);
}

// Uses the same checks as couldNotWrite, worded for the user, with a closing guess when none of
// them applies.
juce::String PluginSettings::describeWriteFailure (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        return "The folder \"" + folder.getFullPathName() + "\" does not exist.";

    if (file.isDirectory())
        return "A folder of that name is in the way.";

    if (! folder.hasWriteAccess())
        return "There is no permission to write in the folder \"" + folder.getFullPathName() + "\".";

    if (isWriteProtected (file))
        return "The file is write-protected.";

    return "The disk may be full, or another program may be holding the file.";
}

juce::File PluginSettings::getSettingsFile() const
{
    // Uses the current settingsPath, which may be a value read from the file, whereas loadSettings
    // always reads from the default folder.
    return juce::File (paths.settingsPath + settingsFileName);
}

juce::Result PluginSettings::saveSettings()
{
    juce::XmlElement root (getRootTag());

    root.setAttribute ("pluginName", productName);
    // Always writes the current version, so a file read at an older version is brought up to date.
    root.setAttribute ("settingsVersion", juce::String (settingsVersion));
    root.setAttribute ("presetsPath", paths.presetsPath);
    root.setAttribute ("samplesPath", paths.samplesPath);
    root.setAttribute ("settingsPath", paths.settingsPath);
    root.setAttribute ("irFilesPath", paths.irFilesPath);
    root.setAttribute ("midiMapsPath", paths.midiMapsPath);
    root.setAttribute ("newsfeedDisabled", newsfeedDisabled ? 1 : 0);
    root.setAttribute ("usingLegacyParameters", usingLegacyParameters ? 1 : 0);
    root.setAttribute ("guiSizeSaved", guiSizeSaved ? 1 : 0);
    root.setAttribute ("savedWidth", savedWidth);
    root.setAttribute ("savedHeight", savedHeight);

    const juce::String* newsServiceMembers[] = { &newsBaseAddress, &newsEndpoint, &newsCredential };

    // Empty news attributes are left out; reading them back still gives empty strings.
    for (size_t i = 0; i < std::size (newsServiceAttributes); ++i)
        if (newsServiceMembers[i]->isNotEmpty())
            root.setAttribute (newsServiceAttributes[i], *newsServiceMembers[i]);

    if (! customSettings.isEmpty())
    {
        auto* custom = root.createNewChildElement (customSettingsTag);

        // A key that is not an XML name would make the whole file unreadable, and with it
        // every other setting: such a record stays in memory only.
        for (const auto& setting : customSettings)
            if (juce::XmlElement::isValidXmlName (setting.key))
                custom->setAttribute (setting.key, juce::String (setting.value));
    }

    const auto file = getSettingsFile();
    return writeXmlFile (root, file) ? juce::Result::ok() : couldNotWrite (file);
}

double PluginSettings::getCustomSetting (const juce::String& key, double fallback) const
{
    // The first record with a matching key wins.
    for (const auto& setting : customSettings)
    {
        if (setting.key != key)
            continue;

        if (! juce::isPositiveAndBelow (setting.index, customSettings.size()))
            return 0.0;

        // "nan" or "inf" in the file reads like a missing setting: callers turn the value
        // into indices and modes.
        const auto value = customSettings.getReference (setting.index).value;
        return std::isfinite (value) ? value : fallback;
    }

    return fallback;
}

// A matching record with a valid index is overwritten in place and keeps its index.
void PluginSettings::setCustomSetting (const juce::String& key, double value)
{
    for (const auto& setting : customSettings)
    {
        if (setting.key != key)
            continue;

        const auto index = setting.index;

        if (juce::isPositiveAndBelow (index, customSettings.size()))
        {
            customSettings.getReference (index) = { key, value, index };
            return;
        }

        break;
    }

    // With no usable record the setting is appended, and its index is its position, the list's old
    // size.
    customSettings.add ({ key, value, customSettings.size() });
}

// Searches only the direct subfolders of the presets folder, not the files in the folder itself.
// It returns the first match in findChildFiles order, or an empty File when there is no match or
// no path.
juce::File PluginSettings::findInitPreset (const juce::String& presetsPath)
{
    if (presetsPath.isEmpty())
        return {};

    const juce::File presetsFolder (presetsPath);

    for (const auto& folder : presetsFolder.findChildFiles (juce::File::findDirectories, false, "*"))
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension))
            if (file.getFileNameWithoutExtension() == initPresetName)
                return file;

    return {};
}

} // namespace orbiflux
