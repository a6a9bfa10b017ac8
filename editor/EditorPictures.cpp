#include "editor/EditorPictures.h"
#include "OrbifluxBinaryData.h"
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

            void run() override
            {
                using namespace OrbifluxBinaryData;
                const std::pair<const char*, int> pictures[] = {
                    { knob_large_png, knob_large_pngSize },
                    { background_png, background_pngSize },
                    { knob_small_png, knob_small_pngSize },
                    { knob_wave_png, knob_wave_pngSize },
                    { knob_tremolo_type_png, knob_tremolo_type_pngSize },
                    { knob_panner_type_png, knob_panner_type_pngSize },
                    { toggle_off_png, toggle_off_pngSize },
                    { toggle_on_png, toggle_on_pngSize },
                };

                for (const auto& [data, size] : pictures)
                    held.add (juce::ImageCache::getFromMemory (data, size));

                done.signal();
            }

            void waitUntilDone() { done.wait (-1); }

        private:
            // Holding a reference keeps each picture in the image cache.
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
        decoder()->waitUntilDone();
    }
}
