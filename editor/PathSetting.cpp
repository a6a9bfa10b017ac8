/*
 * Builds one settings row: a bold name label, a read-only one-line path box and a "..." button.
 * The button opens a folder chooser at the user's home directory, and a picked folder is stored
 * with a trailing separator and shown in the box. setPath keeps the stored path and the shown text
 * in step.
 */
#include "editor/PathSetting.h"
#include "editor/PanelLayout.h"
#include "editor/UserDialogs.h"

namespace zelvora
{
    namespace
    {
        constexpr float nameFontHeight = 15.0f;
    }

    pathSetting::pathSetting()
    {
        nameLabel.setFont (juce::Font (nameFontHeight, juce::Font::bold));
        nameLabel.setJustificationType (juce::Justification::centredLeft);
        nameLabel.setEditable (false);
        nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (nameLabel);

        pathText.setMultiLine (false, false);
        pathText.setReturnKeyStartsNewLine (false);
        // With the box read-only and no caret, the text changes only through setPath or the browse
        // button, while its context menu stays available.
        pathText.setReadOnly (true);
        pathText.setScrollbarsShown (false);
        pathText.setCaretVisible (false);
        pathText.setPopupMenuEnabled (true);
        addAndMakeVisible (pathText);

        browseButton.setButtonText ("...");
        browseButton.addListener (this);
        addAndMakeVisible (browseButton);

        // The row takes its fixed size from rowWidth and rowHeight, and resized places the
        // children at fixed offsets inside it.
        setSize (rowWidth, rowHeight);
    }

    pathSetting::~pathSetting()
    {
        // Unregisters this row from the button so the button keeps no pointer to it once the row
        // is gone.
        browseButton.removeListener (this);
    }

    void pathSetting::setPath (const juce::String& newPath)
    {
        path = newPath;
        // Passing true makes the editor notify its own change listeners.
        pathText.setText (path, true);
    }

    juce::String pathSetting::folderPathWithSeparator (const juce::File& folder)
    {
        // Hosts join file names straight onto the stored folder paths, so a path the user
        // picks must end with a separator like the defaults do; the file system root already has one.
        const auto fullPath = folder.getFullPathName();
        // For example, "/home/me/Presets" becomes "/home/me/Presets/", while "/" stays "/" because
        // it already ends with the separator.
        return fullPath.endsWith ("/") ? fullPath : fullPath + "/";
    }

    void pathSetting::buttonClicked (juce::Button* button)
    {
        // Only the browse button is listened to here, so any other button is ignored.
        if (button != &browseButton)
            return;

        orbiflux::UserDialogs::FileRequest request;
        request.title = "Select new path...";
        request.initialFileOrDirectory = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

        const auto chosen = orbiflux::UserDialogs::chooseFile (request);

        // A cancelled chooser returns File(), which leaves the current path unchanged.
        if (chosen != juce::File())
            setPath (folderPathWithSeparator (chosen));
    }

    void pathSetting::paint (juce::Graphics& g)
    {
        g.fillAll (orbiflux::layout::dialogColour);
    }

    void pathSetting::resized()
    {
        nameLabel.setBounds (8, 8, 64, 24);
        pathText.setBounds (80, 8, 240, 24);
        // All three children sit at y = 8 and are 24 high: the label spans 8–72, the box 80–320
        // and the button 336–367.
        browseButton.setBounds (336, 8, 31, 24);
    }
}
