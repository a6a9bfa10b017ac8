/*
 * Builds the preset box's popup from a folder tree each time it opens. Every folder becomes a
 * submenu and every .zvp file becomes an item whose id is one more than its index in presetNames
 * and presetPaths. An "Open presets folder" item follows. refreshPresetList runs the same scan
 * into a thrown-away menu just to fill the lists. presetMenuCallback maps the chosen id back to a
 * list index and shows that name.
 */
#include "editor/widgets/QV_PresetMenu.h"

#if ! JUCE_WINDOWS
 #include <climits>
 #include <cstdlib>
#endif

namespace zelvora
{
    namespace
    {
        // Natural order of full path names, ignoring case, folders and files mixed: "2 Deep"
        // before "10 Wide" on every platform.
        struct NaturalPathOrder
        {
            // Entries come from one folder and share its path, so comparing full paths orders them
            // by name.
            static int compareElements (const juce::File& a, const juce::File& b)
            {
                return a.getFullPathName().compareNatural (b.getFullPathName(), false);
            }
        };

        // The folder's path with every link resolved, to recognise a link back into its own
        // ancestry.
        juce::String resolvedPath (const juce::File& folder)
        {
           #if JUCE_WINDOWS
            return folder.getFullPathName();
           #else
            // realpath needs a buffer of PATH_MAX bytes. If it fails, the unresolved path is still
            // returned, so every folder gets some key for the ancestry check.
            char buffer[PATH_MAX];

            if (::realpath (folder.getFullPathName().toRawUTF8(), buffer) != nullptr)
                return juce::String::fromUTF8 (buffer);

            return folder.getFullPathName();
           #endif
        }

        constexpr auto presetExtension = ".zvp";
    }

    QV_PresetMenu::QV_PresetMenu() : juce::ComboBox (juce::String()) {}

    QV_PresetMenu::~QV_PresetMenu() = default;

    // Returning false leaves every key unhandled, so the combo box's own keyboard navigation never
    // changes the selection.
    bool QV_PresetMenu::keyPressed (const juce::KeyPress&)
    {
        return false;
    }

    // Both lists are cleared and the counter is reset, so the scan fills them from index 0.
    // currentIndex is left as it was.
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
        // An index outside the list gives empty text instead of reading past its end.
        auto text = juce::isPositiveAndBelow (currentIndex, presetNames.size()) ? presetNames[currentIndex] : juce::String();

        if (modified)
            text << "*";

        setText (text, juce::sendNotificationAsync);
    }

    void QV_PresetMenu::addPresetFolder (juce::PopupMenu& menu, const juce::String& folderPath)
    {
        // A relative or empty root adds nothing. Each scan starts with a fresh ancestor list.
        if (! juce::File::isAbsolutePath (folderPath))
            return;

        juce::StringArray ancestors;
        addPresetFolder (menu, juce::File (folderPath), 0, ancestors);
    }

    void QV_PresetMenu::addPresetFolder (juce::PopupMenu& menu, const juce::File& folder, int depth,
                                         juce::StringArray& ancestors)
    {
        // A link back into its own ancestry would otherwise recurse for ever.
        const auto resolved = resolvedPath (folder);

        // Skipping a folder whose resolved path is already on the current chain stops cycles. For
        // example, a link a/loop pointing back at a resolves to a's path and is skipped. The depth
        // limit bounds deep trees.
        if (depth > maxFolderDepth || ancestors.contains (resolved))
            return;

        // The listing is not recursive and follows links. An empty folder returns here before
        // being pushed, but the caller still adds its empty submenu.
        auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                               juce::File::FollowSymlinks::yes);

        if (children.isEmpty())
            return;

        if (children.size() > 1)
        {
            NaturalPathOrder order;
            children.sort (order);
        }

        // The folder is pushed only after the empty check, so it stays paired with the pop at the
        // end. Only the current chain counts as ancestry, so siblings do not block each other.
        ancestors.add (resolved);

        for (const auto& child : children)
        {
            if (child.isDirectory())
            {
                juce::PopupMenu subMenu;
                addPresetFolder (subMenu, child, depth + 1, ancestors);
                menu.addSubMenu (child.getFileName(), std::move (subMenu), true);
            }
            else if (child.hasFileExtension (presetExtension))
            {
                const auto name = child.getFileNameWithoutExtension();
                // Ids start at 1 because 0 means the menu was dismissed. The item is ticked when
                // its index is currentIndex. For example, the third preset found has itemCounter
                // 2, so it gets id 3 and is stored at presetNames[2].
                menu.addItem (itemCounter + 1, name, true, itemCounter == currentIndex);

                // An existing slot is overwritten and a new one appended, so a rescan from
                // itemCounter 0 rewrites the lists in menu order.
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

        ancestors.remove (ancestors.size() - 1);
    }

    juce::PopupMenu QV_PresetMenu::buildMenu()
    {
        juce::PopupMenu menu;
        // The menu takes the box's look-and-feel so it matches the panel.
        menu.setLookAndFeel (&getLookAndFeel());

        // The counter is reset so item ids line up with list indices from the first preset.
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

        // forComponent passes a null box to the callback if the box is deleted while the menu is
        // open.
        buildMenu().showMenuAsync (options, juce::ModalCallbackFunction::forComponent (presetMenuCallback, this));
    }

    void QV_PresetMenu::presetMenuCallback (int result, QV_PresetMenu* box)
    {
        if (box == nullptr)
            return;

        box->hidePopup();

        // A dismissed menu returns 0 and matches neither branch. Id 3 sets currentIndex to 2 and
        // shows presetNames[2].
        if (result > 0)
        {
            box->currentIndex = result - 1;
            const auto name = juce::isPositiveAndBelow (result - 1, box->presetNames.size()) ? box->presetNames[result - 1]
                                                                                              : juce::String();
            box->setText (name, juce::sendNotificationAsync);
        }
        else if (result == openPresetsFolderId)
        {
            // revealFolder may be empty; it is called only when it is set.
            if (box->revealFolder != nullptr)
                box->revealFolder (juce::File (box->rootFolder));
        }
    }
}
