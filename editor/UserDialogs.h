#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbiflux
{
    // The plug-in's blocking dialogs: native file and folder choosers and native message
    // boxes. Every question the plug-in puts to the user goes through here, so a test can
    // install a responder that answers in the user's place.
    namespace UserDialogs
    {
        struct FileRequest
        {
            juce::String title;
            juce::File initialFileOrDirectory;
            juce::String filePatterns;
            int flags = 0;  // juce::FileBrowserComponent::FileChooserFlags
        };

        class Responder
        {
        public:
            virtual ~Responder() = default;

            // The chosen file or folder; File() when the user cancelled.
            virtual juce::File chooseFile (const FileRequest& request) = 0;

            // True when the user pressed OK.
            virtual bool askOkCancel (const juce::String& title, const juce::String& message) = 0;

            virtual void showMessage (const juce::String& title, const juce::String& message) = 0;
        };

        // Shown with the platform's native dialogs, modally; returns when the user has answered.
        juce::File chooseFile (const FileRequest& request);
        bool askOkCancel (const juce::String& title, const juce::String& message);
        void showMessage (const juce::String& title, const juce::String& message);

        // Routes every dialog to a responder for as long as it lives (message thread only).
        class ScopedResponder
        {
        public:
            explicit ScopedResponder (Responder& responder);
            ~ScopedResponder();

        private:
            Responder* previous;

            JUCE_DECLARE_NON_COPYABLE (ScopedResponder)
        };
    }
}
