#include "editor/OrbifluxWindow.h"
#include "editor/OrbifluxWindowControls.h"
#include "editor/UserDialogs.h"
#include "engine/PluginProcessor.h"
#include "editor/DesktopLauncher.h"

// What the panel's own controls do: knobs and switches to the host, the logo menu, and the
// preset buttons. The preset box's selection is the one road to loading a preset: every
// button that changes it sets the box's index and then its text, and comboBoxChanged loads.

namespace zelvora
{
    juce::String QV_Orbiflux_Window::linkAddressFor (int itemId)
    {
        const auto* item = orbiflux::controls::findLogoMenuItem (itemId);
        return item != nullptr && item->action == orbiflux::controls::LogoAction::openLink ? item->address : juce::String();
    }

    juce::AudioProcessorParameter* QV_Orbiflux_Window::parameterForKnob (juce::Slider* slider) const
    {
        for (const auto* knob : orbiflux::controls::knobs)
            if ((this->*(knob->member)).get() == slider)
                return orbiflux::controls::parameterFor (processor, *knob, processor.linkEnabled.load());

        return nullptr;
    }

    juce::AudioProcessorParameter* QV_Orbiflux_Window::parameterForSwitch (juce::Button* button) const
    {
        for (const auto* toggle : orbiflux::controls::switches)
            if (&(this->*(toggle->member)) == button)
                return processor.*(toggle->parameter);

        return nullptr;
    }

    //==============================================================================
    void QV_Orbiflux_Window::sliderValueChanged (juce::Slider* slider)
    {
        auto* parameter = (slider == draggedKnob) ? draggedParameter : parameterForKnob (slider);

        if (parameter != nullptr)
            parameter->setValueNotifyingHost ((float) slider->getValue());
    }

    void QV_Orbiflux_Window::sliderDragStarted (juce::Slider* slider)
    {
        draggedKnob = slider;
        draggedParameter = parameterForKnob (slider);

        if (draggedParameter != nullptr)
            draggedParameter->beginChangeGesture();

        markPresetModified (true);
    }

    void QV_Orbiflux_Window::sliderDragEnded (juce::Slider* slider)
    {
        auto* parameter = (slider == draggedKnob) ? draggedParameter : parameterForKnob (slider);

        if (parameter != nullptr)
            parameter->endChangeGesture();

        draggedKnob = nullptr;
        draggedParameter = nullptr;
    }

    //==============================================================================
    void QV_Orbiflux_Window::comboBoxChanged (juce::ComboBox* box)
    {
        if (box == &logoMenu)
        {
            chooseLogoMenuItem (logoMenu.getSelectedId());
            return;
        }

        if (box != &presetMenu)
            return;

        const int index = presetMenu.currentIndex;

        if ((float) index == processor.currentPresetIndex.load())
            return;

        processor.loadPresetFile (juce::File (presetMenu.presetPaths[index]));
        processor.currentPresetIndex = (float) index;
    }

    void QV_Orbiflux_Window::showSettingsWindow()
    {
        if (settingsWindow == nullptr)
        {
            settingsWindow = std::make_unique<QV_SettingsWindow> (this, processor.pluginSettings.get());
            settingsWindow->applyProductVisibility();
        }

        settingsWindow->showWindow();
    }

    void QV_Orbiflux_Window::chooseLogoMenuItem (int itemId)
    {
        using Action = orbiflux::controls::LogoAction;

        if (const auto* item = orbiflux::controls::findLogoMenuItem (itemId))
        {
            switch (item->action)
            {
                case Action::openLink:
                    orbiflux::DesktopLauncher::openWebLink (item->address);
                    break;

                case Action::showAbout:
                    aboutBox.setVisible (true);
                    break;

                case Action::showSettings:
                    showSettingsWindow();
                    break;

                case Action::resizeWindow:
                    if (auto* editor = getParentComponent())
                        editor->setBounds (editor->getX(), editor->getY(), this->*(item->width), this->*(item->height));
                    break;
            }
        }

        // The box is only a click area: it never keeps a selection.
        logoMenu.setSelectedId (0, juce::sendNotificationAsync);
    }

    //==============================================================================
    void QV_Orbiflux_Window::buttonClicked (juce::Button* button)
    {
        if (button == prevButton.get())        stepPreset (false);
        else if (button == nextButton.get())   stepPreset (true);
        else if (button == saveButton.get())   savePreset();
        else if (button == delButton.get())    deletePreset();
        else if (button == randButton.get())   randomizeParameters();
        else if (button == resetButton.get())  resetPreset();
        else if (button == hqButton.get())
        {
            processor.hqParam->setValueNotifyingHost (button->getToggleState() ? 1.0f : 0.0f);
        }
        else if (auto* parameter = parameterForSwitch (button))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (button->getToggleState() ? 1.0f : 0.0f);
            parameter->endChangeGesture();
        }
    }

    void QV_Orbiflux_Window::selectPreset (int index)
    {
        presetMenu.currentIndex = index;
        presetMenu.setText (presetMenu.presetNames[index], juce::sendNotificationAsync);
    }

    namespace
    {
        // The preset before `current` in a list of `size`, wrapping to the last; -1 for none.
        int previousPresetIndex (int current, int size)
        {
            int index = current > 0 ? current - 1 : size - 1;

            if (size < current)
                index = 0;

            return index;
        }
    }

    void QV_Orbiflux_Window::stepPreset (bool forward)
    {
        const int size = presetMenu.presetPaths.size();
        const int current = presetMenu.currentIndex;

        if (forward)
        {
            selectPreset (current + 1 < size ? current + 1 : 0);
            return;
        }

        const int index = previousPresetIndex (current, size);

        if (index >= 0)
            selectPreset (index);
    }

    namespace
    {
        // A name typed without the preset extension gets it; one with another extension keeps
        // that and gets the preset extension after it ("Take 2.old" saves "Take 2.old.zvp").
        juce::File withPresetExtension (const juce::File& chosen)
        {
            if (chosen.hasFileExtension (orbiflux::PluginSettings::presetFileExtension))
                return chosen;

            return chosen.getSiblingFile (chosen.getFileName() + orbiflux::PluginSettings::presetFileExtension);
        }

        // A long name shortened for a message box.
        juce::String shortenedName (const juce::String& name)
        {
            constexpr int shownCharacters = 40;
            return name.length() <= shownCharacters ? name : name.substring (0, shownCharacters) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        }
    }

    juce::File QV_Orbiflux_Window::saveDialogStart() const
    {
        const auto& settings = *processor.pluginSettings;
        const auto last = settings.presetSaveLocation;
        const auto lastFolder = last.isDirectory() ? last : last.getParentDirectory();

        // The file saved last, while its folder is still there; otherwise the presets folder,
        // or its User sub-folder when there is one (which may have been made since the start).
        if (last != juce::File (settings.paths.presetsPath) && lastFolder.isDirectory())
            return last;

        return settings.getDefaultPresetSaveLocation();
    }

    juce::File QV_Orbiflux_Window::choosePresetFile()
    {
        orbiflux::UserDialogs::FileRequest request;
        request.title = saveDialogTitle;
        request.initialFileOrDirectory = saveDialogStart();
        request.filePatterns = juce::String ("*") + orbiflux::PluginSettings::presetFileExtension;
        request.flags = juce::FileBrowserComponent::saveMode
                      | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;

        // Until the user has a name that can be saved, or cancels; a refused name goes back
        // into the dialog as it was typed, to be mended.
        for (;;)
        {
            const auto chosen = orbiflux::UserDialogs::chooseFile (request);

            if (chosen == juce::File())
                return {};

            const auto file = withPresetExtension (chosen);
            request.initialFileOrDirectory = chosen;

            if (! orbiflux::PluginSettings::fitsFileSystem (file))
            {
                orbiflux::UserDialogs::showMessage (saveDialogTitle,
                                          "The name \"" + shortenedName (chosen.getFileName()) + "\" is too long for the file system.\n\n"
                                              "Please choose a shorter name.");
                continue;
            }

            // The dialog asked about replacing the name as typed; with the extension added it
            // may name another file, which must not be replaced unasked.
            if (file != chosen && file.exists()
                && ! orbiflux::UserDialogs::askOkCancel (saveDialogTitle,
                                               "There is already a preset called \"" + shortenedName (file.getFileNameWithoutExtension())
                                                   + "\" in this folder. Do you want to replace it?"))
                continue;

            return file;
        }
    }

    void QV_Orbiflux_Window::savePreset()
    {
        auto& settings = *processor.pluginSettings;

        // A fresh install has no presets folder until the first save: make it, so that the
        // dialog opens in it. When that fails the user can still save elsewhere.
        if (const auto created = settings.createPresetsFolder(); created.failed())
            orbiflux::UserDialogs::showMessage (saveDialogTitle, created.getErrorMessage());

        const auto file = choosePresetFile();

        if (file == juce::File())
            return;

        const auto previousName = processor.getCurrentPresetName();
        const auto previousPath = presetMenu.presetPaths[presetMenu.currentIndex];

        if (! processor.savePresetFile (file))
        {
            // Nothing was saved, so nothing may look as if it had been.
            processor.setCurrentPresetName (previousName);
            orbiflux::UserDialogs::showMessage (saveDialogTitle,
                                      "The preset could not be saved as \"" + file.getFullPathName() + "\".\n\n"
                                          + orbiflux::PluginSettings::describeWriteFailure (file));
            return;
        }

        settings.presetSaveLocation = file;
        presetMenu.refreshPresetList (settings.paths.presetsPath);

        // The box names the preset the controls hold: the saved file when the menu lists it.
        if (const int saved = presetMenu.presetPaths.indexOf (file.getFullPathName()); saved >= 0)
        {
            settings.presetModified = false;
            processor.currentPresetIndex = (float) saved;  // already loaded: the selection loads nothing
            selectPreset (saved);
            return;
        }

        // Saved outside the menu's tree: the box keeps the preset it named, marked modified, and
        // so does the processor, whose name goes into the host's project: the saved sound is
        // never passed off as another listed preset, now or after a restart.
        processor.setCurrentPresetName (previousName);

        if (const int previous = presetMenu.presetPaths.indexOf (previousPath); previous >= 0)
            presetMenu.currentIndex = previous;

        processor.currentPresetIndex = (float) presetMenu.currentIndex;
        markPresetModified (true);
    }

    void QV_Orbiflux_Window::openPresetsFolder (const juce::File& folder)
    {
        if (const auto created = processor.pluginSettings->createPresetsFolder(); created.failed())
        {
            orbiflux::UserDialogs::showMessage ("Open presets folder", created.getErrorMessage());
            return;
        }

        orbiflux::DesktopLauncher::openFolder (folder);
    }

    bool QV_Orbiflux_Window::isPresetSelected() const
    {
        return juce::isPositiveAndBelow (presetMenu.currentIndex, presetMenu.presetPaths.size());
    }

    void QV_Orbiflux_Window::deletePreset()
    {
        // With no preset named there is nothing to delete, and nothing to ask about.
        if (! isPresetSelected())
            return;

        const juce::File file (presetMenu.presetPaths[presetMenu.currentIndex]);

        if (! orbiflux::UserDialogs::askOkCancel ("Delete preset",
                                "Do you want to permanently delete " + shortenedName (file.getFileNameWithoutExtension()) + "?"))
            return;

        // JUCE counts a file that is not there as deleted; here that is a failure.
        if (! file.existsAsFile() || ! file.deleteFile())
            return;

        presetMenu.refreshPresetList (processor.pluginSettings->paths.presetsPath);
        const int index = previousPresetIndex (presetMenu.currentIndex, presetMenu.presetPaths.size());

        if (index >= 0)
            selectPreset (index);
    }

    void QV_Orbiflux_Window::resetPreset()
    {
        // With no preset named there is no file to go back to: the edited setting stays, and
        // so does its mark.
        if (! isPresetSelected())
            return;

        if (! orbiflux::UserDialogs::askOkCancel (hiddenTextHelper.getResetTitle(), hiddenTextHelper.getResetMessage()))
            return;

        processor.loadPresetFile (juce::File (presetMenu.presetPaths[presetMenu.currentIndex]));
        markPresetModified (false);
    }

    void QV_Orbiflux_Window::randomizeParameters()
    {
        for (auto* parameter : processor.getParameters())
        {
            // Drawn for every parameter, skipped or not, so one click always moves the
            // generator by the same amount.
            const float value = random.nextFloat();
            auto* own = dynamic_cast<QV_FloatParameterBase*> (parameter);

            if (own == nullptr || own->isLocked() || ! own->isRandomizable())
                continue;

            parameter->setValueNotifyingHost (value);
        }

        markPresetModified (true);
    }

    void QV_Orbiflux_Window::markPresetModified (bool modified)
    {
        processor.pluginSettings->presetModified = modified;
        presetMenu.setPresetModified (modified);
    }
}
