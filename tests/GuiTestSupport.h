#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/UserDialogs.h"

namespace testsupport
{
    // Writes a picture as PNG into the folder named by ORBIFLUX_TEST_PNG_DIR, when it is set,
    // so a developer can look at what a test drew. Without it nothing is written. A picture
    // with transparent parts can be put on a background first.
    inline void savePictureIfAsked (const juce::Image& picture, const juce::String& name,
                                    juce::Colour background = juce::Colours::transparentBlack)
    {
        const auto folderPath = juce::SystemStats::getEnvironmentVariable ("ORBIFLUX_TEST_PNG_DIR", {});

        if (folderPath.isEmpty())
            return;

        auto image = picture;

        if (! background.isTransparent())
        {
            image = juce::Image (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (background);
            g.drawImageAt (picture, 0, 0);
        }

        const juce::File folder (folderPath);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Clicks a button the way a user does: the click arrives through the message loop.
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Answers the plug-in's dialogs in the user's place and records what was asked.
    struct RecordingResponder : zelvora::UserDialogs::Responder
    {
        juce::File chooseFile (const zelvora::UserDialogs::FileRequest& request) override
        {
            fileRequests.push_back (request);
            return fileAnswer;
        }

        bool askOkCancel (const juce::String& title, const juce::String& message) override
        {
            questions.add (title + "|" + message);
            return okAnswer;
        }

        void showMessage (const juce::String& title, const juce::String& message) override
        {
            messages.add (title + "|" + message);
        }

        juce::File fileAnswer;
        bool okAnswer = true;
        std::vector<zelvora::UserDialogs::FileRequest> fileRequests;
        juce::StringArray questions, messages;
    };
}
