#include "editor/EditorPictures.h"
#include "OrbifluxBinaryData.h"
#include <juce_events/juce_events.h>
#include <array>

namespace orbiflux
{
    namespace
    {
        // One per JUCE session: created with the first processor (or editor), deleted when JUCE
        // shuts down (the last instance of a plug-in has gone, or a program's JUCE initialiser
        // ends), and created again by the next instance after that. The decode therefore always
        // ends while JUCE and the process are intact: a thread still running when a program
        // leaves main, or when a host unloads the library, races the static destructors of
        // JUCE and of the C++ runtime and can crash the process after its work is done.
        class PictureDecoder : public juce::Thread,
                               private juce::DeletedAtShutdown
        {
        public:
            PictureDecoder() : juce::Thread ("Orbiflux pictures")
            {
                startThread (juce::Thread::Priority::low);
            }

            // At JUCE's shutdown no editor will open any more: a decode under way stops after
            // the picture it is on.
            ~PictureDecoder() override
            {
                stopThread (-1);
                clearSingletonInstance();
            }

            JUCE_DECLARE_SINGLETON (PictureDecoder, false)

            // Decodes only: JUCE's image cache is a singleton of the message thread's world,
            // which may already be shut down when a short-lived instance (a host's scan) has
            // gone, so the pictures enter the cache on the message thread (publish).
            void run() override
            {
                for (const auto& picture : pictures)
                {
                    if (threadShouldExit())
                        break;

                    held.add (juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size));
                }

                done.signal();
            }

            // Message thread: after the decode, puts each picture in the image cache under the
            // key juce::ImageCache::getFromMemory looks it up by (the data's address).
            void publish()
            {
                done.wait (-1);

                for (int i = 0; i < held.size(); ++i)
                {
                    const auto key = (juce::int64) (juce::pointer_sized_int) pictures[(size_t) i].data;

                    if (juce::ImageCache::getFromHashCode (key).isNull())
                        juce::ImageCache::addImageToCache (held.getReference (i), key);
                }
            }

        private:
            struct Picture
            {
                const char* data;
                int size;
            };

            const std::array<Picture, 8> pictures { {
                { OrbifluxBinaryData::knob_large_png, OrbifluxBinaryData::knob_large_pngSize },
                { OrbifluxBinaryData::background_png, OrbifluxBinaryData::background_pngSize },
                { OrbifluxBinaryData::knob_small_png, OrbifluxBinaryData::knob_small_pngSize },
                { OrbifluxBinaryData::knob_wave_png, OrbifluxBinaryData::knob_wave_pngSize },
                { OrbifluxBinaryData::knob_tremolo_type_png, OrbifluxBinaryData::knob_tremolo_type_pngSize },
                { OrbifluxBinaryData::knob_panner_type_png, OrbifluxBinaryData::knob_panner_type_pngSize },
                { OrbifluxBinaryData::toggle_off_png, OrbifluxBinaryData::toggle_off_pngSize },
                { OrbifluxBinaryData::toggle_on_png, OrbifluxBinaryData::toggle_on_pngSize },
            } };

            // Kept for the session, so the cache never has to decode them again.
            juce::Array<juce::Image> held;
            juce::WaitableEvent done { true };
        };

        JUCE_IMPLEMENT_SINGLETON (PictureDecoder)
    }

    void prepareEditorPictures()
    {
        PictureDecoder::getInstance();
    }

    void waitForEditorPictures()
    {
        PictureDecoder::getInstance()->publish();
    }
}
