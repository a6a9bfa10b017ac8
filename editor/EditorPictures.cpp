#include "editor/EditorPictures.h"
#include "OrbifluxBinaryData.h"
#include <array>
#include <memory>
#include <mutex>

namespace orbiflux
{
    namespace
    {
        class PictureDecoder : public juce::Thread
        {
        public:
            PictureDecoder() : juce::Thread ("Orbiflux pictures")
            {
                startThread (juce::Thread::Priority::low);
            }

            // At process exit or library unload: a decode still under way is finished first,
            // so no thread of ours runs in an unloaded library.
            ~PictureDecoder() override
            {
                stopThread (-1);
            }

            // Decodes only: JUCE's image cache is a singleton of the message thread's world,
            // which may already be shut down when a short-lived instance (a host's scan) has
            // gone, so the pictures enter the cache on the message thread (publish).
            void run() override
            {
                for (const auto& picture : pictures)
                    held.add (juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size));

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

            // Kept for the process's life, so the cache never has to decode them again.
            juce::Array<juce::Image> held;
            juce::WaitableEvent done { true };
        };

        std::unique_ptr<PictureDecoder>& decoder()
        {
            static std::unique_ptr<PictureDecoder> instance;
            return instance;
        }

        std::once_flag started;
    }

    void prepareEditorPictures()
    {
        std::call_once (started, [] { decoder() = std::make_unique<PictureDecoder>(); });
    }

    void waitForEditorPictures()
    {
        prepareEditorPictures();
        decoder()->publish();
    }
}
