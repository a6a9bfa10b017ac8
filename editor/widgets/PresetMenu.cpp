#include "editor/widgets/PresetMenu.h"
#include "editor/DesktopLauncher.h"
#include "settings/PluginSettings.h"

#include <set>

#if ! JUCE_WINDOWS
 #include <climits>
 #include <cstdlib>
#endif

namespace zelvora
{
    namespace
    {
        struct Entry
        {
            juce::File file;
            bool isFolder;
        };

        // Natural order ignoring case, folders and files mixed: "2 Deep" before "10 Wide" on
        // every platform. Siblings share their parent's path up to the separator, so comparing
        // names orders them as their full paths would.
        struct NaturalNameOrder
        {
            static int compareElements (const Entry& a, const Entry& b)
            {
                return a.file.getFileName().compareNatural (b.file.getFileName(), false);
            }
        };

        // The folder's entries, each with what kind it is (the listing knows that already, so no
        // second look at the disk per entry), in menu order.
        juce::Array<Entry> sortedEntries (const juce::File& folder)
        {
            juce::Array<Entry> entries;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                                    juce::File::FollowSymlinks::yes))
                entries.add ({ entry.getFile(), entry.isDirectory() });

            if (entries.size() > 1)
            {
                NaturalNameOrder order;
                entries.sort (order);
            }

            return entries;
        }

        // The folder's path with every link resolved: a link back up the tree, or a second link
        // to one folder, then shows as what it is.
        juce::String resolvedPath (const juce::File& folder)
        {
           #if JUCE_WINDOWS
            return folder.getFullPathName();
           #else
            char buffer[PATH_MAX];

            if (::realpath (folder.getFullPathName().toRawUTF8(), buffer) != nullptr)
                return juce::String::fromUTF8 (buffer);

            return folder.getFullPathName();
           #endif
        }
    }

    // What one scan has met so far. A folder that is its own ancestor (a link back up the
    // tree) is not entered again, and a linked folder is expanded only the first time the scan
    // meets its target: links that fan out would otherwise multiply the tree.
    struct QV_PresetMenu::ScanState
    {
        juce::StringArray ancestors;
        std::set<juce::String> linkTargetsExpanded;
    };

    QV_PresetMenu::QV_PresetMenu()
        : juce::ComboBox (juce::String()),
          revealFolder ([] (const juce::File& folder) { orbiflux::DesktopLauncher::openFolder (folder); })
    {
        setTextWhenNothingSelected (unnamedSettingText);
    }

    QV_PresetMenu::~QV_PresetMenu() = default;

    bool QV_PresetMenu::keyPressed (const juce::KeyPress&)
    {
        return false;
    }

    void QV_PresetMenu::refreshPresetList (const juce::String& rootPath)
    {
        presetNames.clear();
        presetPaths.clear();
        rootFolder = rootPath;
        itemCounter = 0;

        juce::PopupMenu discarded;
        addPresetFolder (discarded, rootFolder);
    }

    void QV_PresetMenu::setPresetModified (bool modified)
    {
        isModified = modified;
        auto text = juce::isPositiveAndBelow (currentIndex, presetNames.size()) ? presetNames[currentIndex] : juce::String();

        // A bare "*" would say nothing about what was edited.
        if (modified)
            text = (text.isEmpty() ? getTextWhenNothingSelected() : text) + "*";

        setText (text, juce::sendNotificationAsync);
    }

    void QV_PresetMenu::addPresetFolder (juce::PopupMenu& menu, const juce::String& folderPath)
    {
        if (! juce::File::isAbsolutePath (folderPath))
            return;

        ScanState scan;
        addPresetFolder (menu, juce::File (folderPath), 0, scan);
    }

    void QV_PresetMenu::addPresetFolder (juce::PopupMenu& menu, const juce::File& folder, int depth,
                                         ScanState& scan)
    {
        const auto resolved = resolvedPath (folder);

        if (depth > maxFolderDepth || scan.ancestors.contains (resolved))
            return;

        if (depth > 0 && folder.isSymbolicLink() && ! scan.linkTargetsExpanded.insert (resolved).second)
            return;

        const auto children = sortedEntries (folder);

        if (children.isEmpty())
            return;

        scan.ancestors.add (resolved);

        for (const auto& [child, isFolder] : children)
        {
            if (isFolder)
            {
                juce::PopupMenu subMenu;
                addPresetFolder (subMenu, child, depth + 1, scan);
                menu.addSubMenu (child.getFileName(), std::move (subMenu), true);
            }
            else if (child.hasFileExtension (orbiflux::PluginSettings::presetFileExtension))
            {
                const auto name = child.getFileNameWithoutExtension();
                menu.addItem (itemCounter + 1, name, true, itemCounter == currentIndex);

                if (itemCounter < presetNames.size())
                {
                    presetNames.set (itemCounter, name);
                    presetPaths.set (itemCounter, child.getFullPathName());
                }
                else
                {
                    presetNames.add (name);
                    presetPaths.add (child.getFullPathName());
                }

                ++itemCounter;
            }
        }

        scan.ancestors.remove (scan.ancestors.size() - 1);
    }

    juce::PopupMenu QV_PresetMenu::buildMenu()
    {
        juce::PopupMenu menu;
        menu.setLookAndFeel (&getLookAndFeel());

        itemCounter = 0;
        addPresetFolder (menu, rootFolder);

        menu.addSeparator();
        menu.addItem (openPresetsFolderId, "Open presets folder", true, false);
        return menu;
    }

    void QV_PresetMenu::showPopup()
    {
        const auto options = juce::PopupMenu::Options()
                                 .withTargetComponent (this)
                                 .withMinimumWidth (getWidth())
                                 .withMaximumNumColumns (maxColumns)
                                 .withStandardItemHeight (standardItemHeight)
                                 .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);

        buildMenu().showMenuAsync (options, juce::ModalCallbackFunction::forComponent (presetMenuCallback, this));
    }

    void QV_PresetMenu::presetMenuCallback (int result, QV_PresetMenu* box)
    {
        if (box == nullptr)
            return;

        box->hidePopup();

        if (result > 0)
        {
            box->currentIndex = result - 1;
            const auto name = juce::isPositiveAndBelow (result - 1, box->presetNames.size()) ? box->presetNames[result - 1]
                                                                                              : juce::String();
            box->setText (name, juce::sendNotificationAsync);
        }
        else if (result == openPresetsFolderId)
        {
            if (box->revealFolder != nullptr)
                box->revealFolder (juce::File (box->rootFolder));
        }
    }
}
