#pragma once

#include <juce_core/juce_core.h>

namespace orbiflux
{
    // The link as it may be handed to a browser: http and https only, every character outside
    // plain URL text percent-encoded; empty for anything else.
    juce::String safeLinkFor (const juce::String& link);

    // Hands web links and folders to the desktop (the default browser, the file browser).
    //
    // On Linux the opener is started without a shell, so nothing in a link or a path can turn
    // into a command, and through a go-between that ends at once and is waited for: the opener
    // is then adopted and reaped by the system, and no defunct process is left in the host,
    // however long it runs and however many links are opened.
    namespace DesktopLauncher
    {
        // Opens an http(s) link in the default browser; any other link is refused. False when
        // refused or when no browser could be started.
        bool openWebLink (const juce::String& link);

        // Shows a folder in the desktop's file browser. False when nothing could be started.
        bool openFolder (const juce::File& folder);

        // Starts command[0] (an absolute path) with the other entries as its arguments, as
        // they stand: detached into its own session, with none of this process's descriptors
        // besides the standard three, and with no child of this process left behind. True
        // when the program was handed to the system (whether it then runs is its own affair).
        bool startDetached (const juce::StringArray& command);

        // The first executable of that name in PATH, or File() when there is none.
        juce::File findProgram (const juce::String& name);

        // Receives what openWebLink and openFolder would hand to the desktop (the checked
        // link, the folder's full path) instead of starting anything.
        class Capture
        {
        public:
            virtual ~Capture() = default;
            virtual void open (const juce::String& target) = 0;
        };

        // Routes openWebLink and openFolder to a capture for as long as it lives (message
        // thread only; captures nest).
        class ScopedCapture
        {
        public:
            explicit ScopedCapture (Capture& capture);
            ~ScopedCapture();

        private:
            Capture* previous;

            JUCE_DECLARE_NON_COPYABLE (ScopedCapture)
        };
    }
}
