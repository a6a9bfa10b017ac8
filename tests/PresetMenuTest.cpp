/*
 * Tests how QV_PresetMenu turns a folder tree of .zvp preset files into flat presetNames and
 * presetPaths lists and a nested popup menu. Item IDs count up through the whole tree, and one
 * extra item reveals the folder. TempTree builds each tree in a temporary folder. outline flattens
 * a menu into a compact string, and scan rebuilds a menu the way the box does, starting from
 * itemCounter 0. The tests also cover the tick and modified mark on the current preset, the menu
 * result callback and a real click and keyboard pick in a panel. Bad roots, odd names, looping or
 * fanning symbolic links, deep nesting and 10,000 presets are covered too.
 */
#include <gtest/gtest.h>
#include "GuiTestSupport.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/widgets/PresetMenu.h"
#include "editor/Typefaces.h"

namespace orbiflux
{

using zelvora::QV_PresetMenu;
using namespace orbiflux::test;

namespace
{
    struct TempTree
    {
        // createTempFile gives a fresh path in the temporary folder, which is then made a
        // directory. With false, the recursive delete does not follow the symbolic links that the
        // link tests create.
        TempTree() : root (juce::File::createTempFile ("presets")) { root.createDirectory(); }
        ~TempTree() { root.deleteRecursively (false); }

        juce::File file (const juce::String& relative) const
        {
            auto f = root.getChildFile (relative);
            // Creating the parent first lets nested paths such as "Factory/01 Init.zvp" be written
            // in one call.
            f.getParentDirectory().createDirectory();
            f.replaceWithText ("<Orbiflux_Preset/>");
            return f;
        }

        juce::File folder (const juce::String& relative) const
        {
            auto f = root.getChildFile (relative);
            f.createDirectory();
            return f;
        }

        juce::String path() const { return root.getFullPathName(); }

        const juce::File root;
    };

    // "Name[...]" for a submenu (prefixed "!" when inactive), "id:text" for an item (suffixed
    // "<" when ticked), "|" for a separator.
    std::string outline (const juce::PopupMenu& menu)
    {
        std::string out;

        // Submenus are flattened recursively, so a nested tree reads like "Factory[1:01 Init]
        // User[4:Mine]".
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (! out.empty())
                out += " ";

            if (item.isSeparator)
                out += "|";
            else if (item.subMenu != nullptr)
                out += (item.isEnabled ? "" : "!") + item.text.toStdString() + "[" + outline (*item.subMenu) + "]";
            else
                out += std::to_string (item.itemID) + ":" + item.text.toStdString() + (item.isTicked ? "<" : "");
        }

        return out;
    }

    std::string scan (QV_PresetMenu& box, const juce::String& root)
    {
        box.refreshPresetList (root);
        // The box numbers items from its counter, so resetting it to 0 makes the first preset ID 1
        // on every scan.
        box.itemCounter = 0;
        juce::PopupMenu menu;
        box.addPresetFolder (menu, root);
        return outline (menu);
    }

    struct TextChanges : juce::ComboBox::Listener
    {
        int count = 0;
        void comboBoxChanged (juce::ComboBox*) override { ++count; }
    };

    struct FactoryTree : ::testing::Test
    {
        TempTree tree;
        QV_PresetMenu box;

        FactoryTree()
        {
            tree.file ("Factory/01 Init.zvp");
            tree.file ("Factory/10 Wide.zvp");
            tree.file ("Factory/2 Deep.zvp");
            tree.file ("User/Mine.zvp");
            // −1 names no preset, so no item is ticked until a test sets an index.
            box.currentIndex = -1;
            box.refreshPresetList (tree.path());
        }
    };
}

TEST_F (FactoryTree, FoldersBecomeSubmenusInNaturalOrderWithIdsThroughTheTree)
{
    // The order is natural: "2 Deep" comes before "10 Wide", where plain text order would put "10"
    // first. IDs run on across submenus, so User's only preset gets 4, and presetNames and
    // presetPaths follow that same order.
    EXPECT_EQ (scan (box, tree.path()), "Factory[1:01 Init 2:2 Deep 3:10 Wide] User[4:Mine]");
    EXPECT_EQ (box.presetNames, juce::StringArray ({ "01 Init", "2 Deep", "10 Wide", "Mine" }));
    ASSERT_EQ (box.presetPaths.size(), 4);
    EXPECT_EQ (box.presetPaths[3], tree.root.getChildFile ("User/Mine.zvp").getFullPathName());
    EXPECT_EQ (box.rootFolder, tree.path());
}

TEST_F (FactoryTree, TheCurrentPresetIsTickedWhereverItSits)
{
    box.currentIndex = 2;
    EXPECT_EQ (scan (box, tree.path()), "Factory[1:01 Init 2:2 Deep 3:10 Wide<] User[4:Mine]");
    box.currentIndex = 3;
    EXPECT_EQ (scan (box, tree.path()), "Factory[1:01 Init 2:2 Deep 3:10 Wide] User[4:Mine<]");
}

TEST (PresetMenu, OnlyPresetFilesAreListedAndEveryFolderIsASubmenu)
{
    TempTree tree;
    tree.file ("A.ZVP");
    tree.file ("A.zvp.bak");
    tree.file ("notes.txt");
    tree.file (".hidden.zvp");
    tree.file ("X.zvp/inside.zvp");
    tree.folder ("Empty");
    tree.file ("Other/readme.md");

    QV_PresetMenu box;
    box.currentIndex = -1;
    // The extension match ignores case, so "A.ZVP" is listed, while ".bak" and ".txt" files are
    // not. A dot-file preset is kept under the name ".hidden". Files come before folders. A folder
    // named "X.zvp" becomes a submenu, and folders without presets appear as inactive, empty
    // submenus.
    EXPECT_EQ (scan (box, tree.path()), "1:.hidden 2:A !Empty[] !Other[] X.zvp[3:inside]");
}

TEST_F (FactoryTree, ThePopupEndsWithTheFolderItemAndAMissingTreeLeavesOnlyThat)
{
    // buildMenu adds a separator and the item with ID −1 after the tree. The separator only
    // appears when the tree gave items.
    EXPECT_EQ (outline (box.buildMenu()),
               "Factory[1:01 Init 2:2 Deep 3:10 Wide] User[4:Mine] | -1:Open presets folder");

    // A root that does not exist clears both lists, leaving the folder item alone.
    box.refreshPresetList (tree.root.getChildFile ("missing").getFullPathName());
    EXPECT_EQ (outline (box.buildMenu()), "-1:Open presets folder");
    EXPECT_TRUE (box.presetNames.isEmpty());
    EXPECT_TRUE (box.presetPaths.isEmpty());
}

TEST_F (FactoryTree, APresetDeletedOutsideDropsFromTheMenuButTheListsKeepTheirLength)
{
    tree.root.getChildFile ("Factory/01 Init.zvp").deleteFile();
    // buildMenu rescans the tree: the deleted file is gone and the IDs close up. It writes names
    // from the start without shortening the list, so the fourth slot keeps its old "Mine". Only
    // refreshPresetList trims the list to three.
    EXPECT_EQ (outline (box.buildMenu()), "Factory[1:2 Deep 2:10 Wide] User[3:Mine] | -1:Open presets folder");
    EXPECT_EQ (box.presetNames, juce::StringArray ({ "2 Deep", "10 Wide", "Mine", "Mine" }));

    box.refreshPresetList (tree.path());
    EXPECT_EQ (box.presetNames, juce::StringArray ({ "2 Deep", "10 Wide", "Mine" }));
}

TEST_F (FactoryTree, ModifiedMarkFollowsTheCurrentPreset)
{
    struct Case { int index; bool modified; const char* text; };
    const Case cases[] = {
        { 0, false, "01 Init" }, { 0, true, "01 Init*" }, { 3, true, "Mine*" },
        { -1, true, "Default*" }, { 4, true, "Default*" }, { 99, false, "" }, { -1, false, "" },
    };

    // With no preset at the index the box names none: its placeholder shows, marked when edited.
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Default");

    for (const auto& c : cases)
    {
        box.currentIndex = c.index;
        box.setPresetModified (c.modified);
        EXPECT_EQ (box.getText(), c.text) << c.index << " " << c.modified;
        EXPECT_EQ (box.isModified, c.modified);
    }
}

TEST_F (FactoryTree, MenuResultSelectsRevealsOrDoesNothing)
{
    juce::File revealed;
    box.revealFolder = [&revealed] (const juce::File& f) { revealed = f; };
    box.currentIndex = 0;
    box.setText ("01 Init", juce::dontSendNotification);

    // A menu result is an item ID, and the index is that ID minus one: ID 3 selects index 2, "10
    // Wide".
    QV_PresetMenu::presetMenuCallback (3, &box);
    EXPECT_EQ (box.currentIndex, 2);
    EXPECT_EQ (box.getText(), "10 Wide");

    // Result 0, a dismissed menu, changes nothing and reveals nothing.
    QV_PresetMenu::presetMenuCallback (0, &box);
    EXPECT_EQ (box.currentIndex, 2);
    EXPECT_EQ (revealed, juce::File());

    // The folder item calls revealFolder with the root last scanned and leaves the selection
    // alone.
    QV_PresetMenu::presetMenuCallback (QV_PresetMenu::openPresetsFolderId, &box);
    EXPECT_EQ (revealed, tree.root);
    EXPECT_EQ (box.currentIndex, 2);

    // A result past the list still sets the index, here 8, but there is no name at that index, so
    // the text is empty.
    QV_PresetMenu::presetMenuCallback (9, &box);
    EXPECT_EQ (box.currentIndex, 8);
    EXPECT_EQ (box.getText(), "");

    // A null box, as when the box is gone before the asynchronous result arrives, is ignored.
    EXPECT_NO_THROW (QV_PresetMenu::presetMenuCallback (1, nullptr));
}

TEST_F (FactoryTree, ClickingOpensTheMenuInThePanelAndAChoiceNotifiesOnlyOnChange)
{
    ScopedVirtualDisplay display;
    pluginLookAndFeel lookAndFeel;
    juce::Component panel;
    panel.setLookAndFeel (&lookAndFeel);
    panel.setBounds (0, 0, 1920, 770);
    panel.addAndMakeVisible (box);
    box.setName ("presetMenu");
    box.setBounds (735, 8, 450, 54);
    box.currentIndex = 0;
    box.setText ("01 Init", juce::dontSendNotification);
    box.revealFolder = [] (const juce::File&) {};

    TextChanges changes;
    box.addListener (&changes);

    // The popup is added to the panel as a child named "menu", so that is how it is found.
    auto findMenu = [&]
    {
        juce::Component* menu = nullptr;
        for (auto* child : panel.getChildren())
            if (child->getName() == "menu")
                menu = child;
        return menu;
    };

    // A click, as the library turns it into an (asynchronous) popup.
    auto openMenu = [&]
    {
        {
            // The left button is held only for mouseDown, so mouseUp sees a release and the popup
            // opens as it would after a real click.
            ScopedModifiers mods (leftButton);
            box.mouseDown (mouseAt (box, leftButton));
        }
        box.mouseUp (mouseAt (box));
        // The popup appears asynchronously, so the message loop is run until the popup shows up or
        // the limit passes.
        runUntil ([&] { return findMenu() != nullptr; }, 10000);
        return findMenu();
    };

    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (box.isPopupActive());
    EXPECT_GE (menu->getWidth(), 450) << "at least as wide as the box";
    EXPECT_GE (menu->getY(), box.getBottom() - 1) << "opens downwards";
    // Requiring more opaque pixels than the menu's width shows that it actually painted.
    EXPECT_GT (countOpaquePixels (menu->createComponentSnapshot (menu->getLocalBounds())), menu->getWidth());

    // Keyboard: into "Factory", its second item ("2 Deep").
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    juce::Component* sub = nullptr;
    for (auto* child : panel.getChildren())
        if (child->getName() == "menu" && child != menu)
            sub = child;
    // The Right key opens Factory's submenu as a second child named "menu".
    ASSERT_NE (sub, nullptr);
    sub->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    sub->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The choice comes back through the asynchronous callback, so the test waits for the index to
    // change.
    ASSERT_TRUE (runUntil ([&] { return box.currentIndex == 1; }, 10000));
    EXPECT_EQ (box.getText(), "2 Deep");
    EXPECT_TRUE (runUntil ([&] { return changes.count == 1; }, 10000));
    EXPECT_FALSE (box.isPopupActive());

    // The same name again: no notification.
    menu = openMenu();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    for (auto* child : panel.getChildren())
        if (child->getName() == "menu" && child != menu)
            sub = child;
    sub->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    sub->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (100);
    // Picking "2 Deep" a second time sets the same text, so no listener is called again.
    EXPECT_EQ (changes.count, 1);

    // Destroyed while open: the result is dropped.
    menu = openMenu();
    ASSERT_NE (menu, nullptr);
    box.removeListener (&changes);
    panel.removeChildComponent (&box);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    // The look-and-feel is detached before the look-and-feel object on the stack is destroyed.
    panel.setLookAndFeel (nullptr);
}

TEST_F (FactoryTree, KeysNeitherStepNorOpenTheBox)
{
    box.currentIndex = 0;
    box.setText ("01 Init", juce::dontSendNotification);

    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::returnKey })
        EXPECT_FALSE (box.keyPressed (juce::KeyPress (key)));

    EXPECT_EQ (box.getText(), "01 Init");
    EXPECT_FALSE (box.isPopupActive());
}

//==============================================================================
TEST (PresetMenuBadInput, MissingOrNonFolderRootsGiveEmptyLists)
{
    TempTree tree;
    const auto aFile = tree.file ("file.zvp");

    // A missing path, a file, an empty string and a relative path all give empty lists.
    for (const auto& root : { tree.root.getChildFile ("nope").getFullPathName(), aFile.getFullPathName(),
                              juce::String(), juce::String ("relative/path") })
    {
        // Each root gets a fresh box, so nothing is carried over from the previous root.
        QV_PresetMenu box;
        EXPECT_EQ (scan (box, root), "") << root;
        EXPECT_TRUE (box.presetNames.isEmpty());
        EXPECT_EQ (outline (box.buildMenu()), "-1:Open presets folder");
    }
}

TEST (PresetMenuBadInput, OddFileNamesAreListedAsTheyAre)
{
    TempTree tree;
    const juce::StringArray names { "Ünïcødé Wärme", "quote \" and 'apostrophe'", "amp & percent %20",
                                    "tab\tand\nnewline", "  spaces  ", "emoji \xf0\x9f\x8e\xb8" };

    for (const auto& name : names)
        tree.file (juce::String::fromUTF8 (name.toRawUTF8()) + ".zvp");

    QV_PresetMenu box;
    box.refreshPresetList (tree.path());
    EXPECT_EQ (box.presetNames.size(), names.size());

    for (const auto& name : names)
    {
        // Names are matched exactly, with their quotes, control characters, spaces and non-ASCII
        // characters, and each path still points to an existing file.
        const auto index = box.presetNames.indexOf (name);
        ASSERT_GE (index, 0) << name;
        EXPECT_EQ (juce::File (box.presetPaths[index]).getFileNameWithoutExtension(), name);
        EXPECT_TRUE (juce::File (box.presetPaths[index]).existsAsFile());
    }
}

TEST (PresetMenuBadInput, LoopingLinksEndTheScan)
{
    TempTree tree;
    tree.file ("a.zvp");
    tree.file ("sub/b.zvp");
    // The link sub/loop points back to the root and sub/self points to sub. Links m1 and m2 point
    // at each other, and "dangling" points at the missing "gone".
    ASSERT_TRUE (tree.root.createSymbolicLink (tree.root.getChildFile ("sub/loop"), true));
    ASSERT_TRUE (tree.root.getChildFile ("sub").createSymbolicLink (tree.root.getChildFile ("sub/self"), true));
    ASSERT_TRUE (tree.root.getChildFile ("m2").createSymbolicLink (tree.root.getChildFile ("m1"), true));
    ASSERT_TRUE (tree.root.getChildFile ("m1").createSymbolicLink (tree.root.getChildFile ("m2"), true));
    ASSERT_TRUE (tree.root.getChildFile ("gone").createSymbolicLink (tree.root.getChildFile ("dangling"), true));

    QV_PresetMenu box;
    box.currentIndex = -1;
    // The looping links appear as empty, inactive submenus. The mutual links and the dangling link
    // do not appear in the menu, and the scan ends.
    EXPECT_EQ (scan (box, tree.path()), "1:a sub[2:b !loop[] !self[]]");
}

TEST (PresetMenuBadInput, FolderLinksThatFanOutAreExpandedOnce)
{
    // Every level links twice to the next: 2^20 paths to the deepest preset.
    TempTree tree;
    constexpr int levels = 20;

    for (int level = 0; level < levels; ++level)
    {
        const auto folder = tree.folder ("L" + juce::String (level));
        folder.getChildFile ("p.zvp").create();

        if (level + 1 < levels)
        {
            for (const auto* name : { "a", "b" })
                ASSERT_TRUE (tree.root.getChildFile ("L" + juce::String (level + 1))
                                 .createSymbolicLink (folder.getChildFile (name), true));
        }
    }

    QV_PresetMenu box;
    box.refreshPresetList (tree.root.getChildFile ("L0").getFullPathName());
    // Each real folder is read once, so twenty levels give twenty names instead of one for each of
    // the 2^20 paths.
    EXPECT_EQ (box.presetNames.size(), levels) << "each level's preset once, under its first link";
}

TEST (PresetMenuBadInput, DeepNestingIsCutAtTheDepthLimit)
{
    TempTree tree;
    juce::String relative;

    for (int level = 0; level < 100; ++level)
    {
        tree.file (relative + "p" + juce::String (level) + ".zvp");
        // Each level's preset sits one folder deeper: p0 at the root, p1 in "z", and so on.
        relative += "z/";
    }

    QV_PresetMenu box;
    box.refreshPresetList (tree.path());
    // The root plus maxFolderDepth levels below it are read. Presets deeper than that are not
    // listed.
    EXPECT_EQ (box.presetNames.size(), QV_PresetMenu::maxFolderDepth + 1);
    EXPECT_EQ (box.presetNames[0], "p0");
    EXPECT_EQ (box.presetNames.strings.getLast(), "p" + juce::String (QV_PresetMenu::maxFolderDepth));
}

TEST (PresetMenuBadInput, TenThousandPresetsAreAllListedInNaturalOrder)
{
    TempTree tree;

    for (int i = 1; i <= 10000; ++i)
        tree.root.getChildFile ("Preset " + juce::String (i) + ".zvp").create();

    QV_PresetMenu box;
    box.refreshPresetList (tree.path());
    ASSERT_EQ (box.presetNames.size(), 10000);
    // Natural order puts "Preset 2" right after "Preset 1", where plain text order would put
    // "Preset 10" there.
    EXPECT_EQ (box.presetNames[0], "Preset 1");
    EXPECT_EQ (box.presetNames[1], "Preset 2");
    EXPECT_EQ (box.presetNames[9999], "Preset 10000");

    const auto menu = box.buildMenu();
    // getNumItems counts only top-level entries, so the 10,000 presets plus the folder item give
    // 10001.
    EXPECT_EQ (menu.getNumItems(), 10001) << "the presets and the folder item; separators are not counted";
}

TEST_F (FactoryTree, TheBoxDrawsOnlyItsNameInTheLabelFontOfItsName)
{
    pluginLookAndFeel lookAndFeel;
    box.setName ("presetMenu");
    box.setLookAndFeel (&lookAndFeel);
    // With the frame, outline and button colours transparent, any pixel drawn in the box's left
    // 150 pixels would come from its own drawing.
    for (const auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId })
        box.setColour (id, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xfff6f3ed));
    box.setJustificationType (juce::Justification::centred);
    box.setBounds (0, 0, 450, 54);
    box.currentIndex = 0;
    box.setPresetModified (true);

    const auto image = render (box);
    EXPECT_EQ (maxAlpha (image, { 0, 0, 150, 54 }), 0) << "no frame, arrow or background";
    EXPECT_GT (countOpaquePixels (image, 200), 100) << "the name";

    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "presetMenu");
    // The label the box draws its name with takes the box's name, "presetMenu", and the
    // look-and-feel gives that label the regular typeface.
    EXPECT_EQ (lookAndFeel.getLabelFont (*label).getTypefacePtr(), regularTypeface());
    box.setLookAndFeel (nullptr);
}

} // namespace orbiflux
