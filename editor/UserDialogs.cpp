/*
 * Each dialog function first hands the request to the installed responder, if there is one, and
 * only otherwise opens a native dialog. ScopedResponder installs a responder and later restores
 * the one it replaced, so responders nest like a stack.
 */
#include "editor/UserDialogs.h"

namespace orbiflux::UserDialogs
{
    namespace
    {
        Responder* installedResponder = nullptr;
    }

    juce::File chooseFile (const FileRequest& request)
    {
        if (installedResponder != nullptr)
            return installedResponder->chooseFile (request);

        juce::FileChooser chooser (request.title, request.initialFileOrDirectory, request.filePatterns,
                                   true, false, nullptr);

        // A cancelled chooser gives an empty File, the same value a responder returns for cancel.
        if (! chooser.showDialog (request.flags, nullptr))
            return {};

        return chooser.getResult();
    }

    bool askOkCancel (const juce::String& title, const juce::String& message)
    {
        if (installedResponder != nullptr)
            return installedResponder->askOkCancel (title, message);

        return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, title, message, nullptr, nullptr);
    }

    void showMessage (const juce::String& title, const juce::String& message)
    {
        if (installedResponder != nullptr)
        {
            installedResponder->showMessage (title, message);
            return;
        }

        juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::NoIcon, title, message, nullptr);
    }

    ScopedResponder::ScopedResponder (Responder& responder)
        : previous (installedResponder)
    {
        installedResponder = &responder;
    }

    ScopedResponder::~ScopedResponder()
    {
        // Restoring the previous pointer, rather than clearing it, keeps an outer responder active
        // after an inner one ends; this holds only if scopes end in reverse order of creation.
        installedResponder = previous;
    }
}
