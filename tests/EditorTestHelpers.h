#pragma once

// Scaffolding for the editor tests: a processor over a preset tree of the test's choosing,
// its editor, dialogs answered from a script, and a way to let queued messages run.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <deque>
#include <initializer_list>
#include <memory>

#include "TestSupport.h"
#include "editor/OrbifluxWindow.h"
#include "editor/UserDialogs.h"
#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

namespace editor_test
{
    // Lets queued messages (asynchronous combo-box notifications, clicks, timers) run.
    inline void pumpMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Answers the panel's questions from lists set up by the test, and keeps what was asked.
    struct ScriptedDialogs : zelvora::UserDialogs::Responder
    {
        juce::File chooseFile (const zelvora::UserDialogs::FileRequest& request) override
        {
            asked.add ("file:" + request.title + "|" + request.filePatterns + "|" + juce::String (request.flags));
            initialFiles.push_back (request.initialFileOrDirectory);

            if (files.empty())
                return {};

            auto f = files.front();
            files.pop_front();
            return f;
        }

        bool askOkCancel (const juce::String& title, const juce::String& message) override
        {
            asked.add ("confirm:" + title + "|" + message);

            if (answers.empty())
                return false;

            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        }

        void showMessage (const juce::String& title, const juce::String& message) override
        {
            asked.add ("warning:" + title + "|" + message);
        }

        std::deque<juce::File> files;
        std::deque<bool> answers;
        std::vector<juce::File> initialFiles;
        juce::StringArray asked;
    };

    using testsupport::LaunchRecorder;

    // A preset file as the plug-in writes it, with the given normalised values.
    inline void writePreset (const juce::File& file, std::initializer_list<std::pair<const char*, double>> values = {})
    {
        juce::XmlElement element ("Orbiflux_Preset");
        element.setAttribute ("presetName", file.getFileNameWithoutExtension());

        for (const auto& [name, value] : values)
            element.setAttribute (name, value);

        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (element.writeTo (file));
    }

    // A processor whose preset tree holds the given files (paths relative to the presets
    // folder), and an editor on it; `dialogs` answers every question meanwhile.
    struct EditorFixture
    {
        explicit EditorFixture (juce::StringArray presetFiles = { "Factory/00 - INIT.zvp", "Factory/Bright.zvp", "Factory/Deep.zvp" })
        {
            for (const auto& relative : presetFiles)
                writePreset (tree.presetsFolder().getChildFile (relative));

            processor = std::make_unique<OrbifluxAudioProcessor>();
            openEditor();
        }

        ~EditorFixture()
        {
            editor.reset();
            processor.reset();
        }

        // With `settle`, waits for the first refresh tick, which may label the preset box anew.
        void openEditor (bool settle = true)
        {
            editor.reset (dynamic_cast<OrbifluxAudioProcessorEditor*> (processor->createEditor()));
            // Without `settle` no message runs, so no refresh tick either, however long the
            // editor took to build.
            if (settle)
                pumpMessages (80);
        }

        zelvora::QV_Orbiflux_Window& panel() { return *editor->mainPanel; }
        zelvora::QV_PresetMenu& presetBox() { return panel().presetMenu; }
        juce::File presetFile (const juce::String& relative) const { return tree.presetsFolder().getChildFile (relative); }

        juce::AudioProcessorParameter& parameter (int index) { return *processor->getParameters()[index]; }

        void click (juce::Button& button)
        {
            button.triggerClick();
            pumpMessages();
        }

        testsupport::ScopedBaseFolder tree;
        std::unique_ptr<OrbifluxAudioProcessor> processor;
        std::unique_ptr<OrbifluxAudioProcessorEditor> editor;
        ScriptedDialogs scriptedDialogs;
        ScriptedDialogs* dialogs = &scriptedDialogs;
        zelvora::UserDialogs::ScopedResponder responder { scriptedDialogs };
    };

    // Parameter indices in host order.
    enum Param { TTYPE = 0, TWAVE, TFREQ, TDEPTH, PTYPE, PWAVE, PFREQ, PDEPTH, SYNC, LINK, MIX, HQ, IGAIN, OGAIN, numParams };
}
