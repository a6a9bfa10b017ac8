/*
 * Implements the panel's three questions with the system's own dialogs, each returning only once
 * the user has answered, and rebuilds HiddenTextHelper's two reset strings from byte tables on
 * every call.
 */
#include "editor/PanelDialogs.h"

namespace zelvora
{
    juce::File PanelDialogs::chooseFileToSave (const juce::String& title,
                                               const juce::File& initialFile,
                                               const juce::String& pattern)
    {
        // The arguments after the pattern ask for the native dialog (true), treat file packages as
        // files (false) and give no parent component.
        juce::FileChooser chooser (title, initialFile, pattern, true, false, nullptr);

        const int flags = juce::FileBrowserComponent::saveMode
                        | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting;

        // showDialog returns false on cancel, and the default File then tells the caller that
        // nothing was chosen.
        if (! chooser.showDialog (flags, nullptr))
            return {};

        return chooser.getResult();
    }

    bool PanelDialogs::confirm (const juce::String& title, const juce::String& message)
    {
        return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message);
    }

    void PanelDialogs::showWarning (const juce::String& title, const juce::String& message)
    {
        juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message);
    }

    namespace
    {
        constexpr unsigned char scrambleKey = 0x5a;

        constexpr unsigned char resetTitleBytes[] = {
            0x08, 0x3f, 0x29, 0x3f, 0x2e, 0x7a, 0x2a, 0x28, 0x3f, 0x29, 0x3f, 0x2e, 0x65 };

        constexpr unsigned char resetMessageBytes[] = {
            0x08, 0x3f, 0x36, 0x35, 0x3b, 0x3e, 0x7a, 0x2e, 0x32, 0x33, 0x29, 0x7a, 0x2a, 0x28, 0x3f,
            0x29, 0x3f, 0x2e, 0x7a, 0x3c, 0x28, 0x35, 0x37, 0x7a, 0x33, 0x2e, 0x29, 0x7a, 0x3c, 0x33,
            0x36, 0x3f, 0x7a, 0x3b, 0x34, 0x3e, 0x7a, 0x36, 0x35, 0x29, 0x3f, 0x7a, 0x2e, 0x32, 0x3f,
            0x7a, 0x39, 0x32, 0x3b, 0x34, 0x3d, 0x3f, 0x29, 0x7a, 0x37, 0x3b, 0x3e, 0x3f, 0x65 };

        // Each byte XORed with scrambleKey becomes one character, so the result has as many
        // characters as the table has bytes. preallocateBytes only reserves room and does not set
        // the length.
        template <size_t size>
        juce::String unscramble (const unsigned char (&bytes)[size])
        {
            juce::String text;
            text.preallocateBytes (size);

            for (auto b : bytes)
                text += (juce::juce_wchar) (b ^ scrambleKey);

            return text;
        }
    }

    // Both getters rebuild their text on every call, and nothing is cached between calls.
    juce::String HiddenTextHelper::getResetTitle() const   { return unscramble (resetTitleBytes); }
    juce::String HiddenTextHelper::getResetMessage() const { return unscramble (resetMessageBytes); }
}
