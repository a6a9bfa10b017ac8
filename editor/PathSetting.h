#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelvora
{
    // One row of the settings window: a name, the folder path as read-only text and a "..."
    // button that picks a new folder. Picking changes only the row; "Save" takes its path.
    class pathSetting : public juce::Component,
                        public juce::Button::Listener
    {
    public:
        pathSetting();
        ~pathSetting() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void buttonClicked (juce::Button* button) override;

        // Shows a path in the row and makes it the row's path.
        void setPath (const juce::String& newPath);

        // A folder's path as the row keeps it: always ending with "/".
        static juce::String folderPathWithSeparator (const juce::File& folder);

        static constexpr int rowWidth = 400;
        static constexpr int rowHeight = 30;

        juce::String path;
        juce::Label nameLabel;
        juce::TextEditor pathText;
        juce::TextButton browseButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (pathSetting)
    };
}
