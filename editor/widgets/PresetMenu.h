#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace zelvora
{
    // The preset box: shows the current preset's name ("*" behind it while modified) and on a
    // click opens a menu built fresh from the preset folder tree, one submenu per folder and one
    // item per .zvp file, then "Open presets folder". presetPaths and presetNames hold every
    // preset in menu order: entry i is the item with id i + 1.
    class QV_PresetMenu : public juce::ComboBox
    {
    public:
        QV_PresetMenu();
        ~QV_PresetMenu() override;

        bool keyPressed (const juce::KeyPress&) override;
        void showPopup() override;

        // Rescans the tree under `rootPath` into both lists (the menu itself is discarded).
        void refreshPresetList (const juce::String& rootPath);

        // Shows the current preset's name, with "*" when modified, with async notification.
        // With no preset at currentIndex the box names none: unmodified it shows its
        // placeholder, modified the placeholder with "*" ("Default*").
        void setPresetModified (bool modified);

        // Scans one folder into `menu` (recursively); also fills the two lists.
        void addPresetFolder (juce::PopupMenu& menu, const juce::String& folderPath);

        // The popup's result: a preset id, -1 for "Open presets folder", 0 when dismissed.
        static void presetMenuCallback (int result, QV_PresetMenu* box);

        // The menu showPopup shows: the tree (rewriting the lists from position 0), a separator,
        // then "Open presets folder".
        juce::PopupMenu buildMenu();

        int currentIndex = 1;
        juce::String rootFolder;
        int itemCounter = 0;
        juce::StringArray presetPaths;
        juce::StringArray presetNames;
        bool isModified = false;
        int maxColumns = 1;

        // What "Open presets folder" does with the root folder: by default it is shown in the
        // desktop's file browser. The panel makes the folder first when it is missing.
        std::function<void (const juce::File&)> revealFolder;

        // What the box shows while no preset is selected: the setting is not a preset's.
        static constexpr const char* unnamedSettingText = "Default";
        static constexpr int openPresetsFolderId = -1;
        static constexpr int standardItemHeight = 40;
        // Folders nested deeper than this are not shown: no one can navigate such a menu, and it
        // bounds the scan of a pathological tree.
        static constexpr int maxFolderDepth = 32;

    private:
        struct ScanState;
        void addPresetFolder (juce::PopupMenu& menu, const juce::File& folder, int depth, ScanState& scan);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_PresetMenu)
    };
}
