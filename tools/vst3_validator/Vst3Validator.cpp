// Validates the built VST3 bundle through JUCE's VST3 hosting: what the module describes,
// and the host checks shared with the LV2 validator (../plugin_checks).
//
//     orbiflux_vst3_validator --plugin=<path to Orbiflux.vst3> [GoogleTest options]
//
// The calling thread is the host's message thread: instances are created, restored and
// destroyed on it, while the checks run audio on threads of their own.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "../plugin_checks/ValidatorStart.h"
#include "../plugin_checks/HostedPlugin.h"
#include "../plugin_checks/Session.h"

// Steinberg's interfaces, as JUCE's copy of the VST3 SDK has them; not our code to warn about.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "../../tests/PanelInWindow.h"
#include "../../tests/X11Windows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <iostream>
#include <thread>

namespace orbiflux
{

using namespace orbiflux::checks;

namespace
{
    juce::VST3PluginFormat* theFormat = nullptr;
    juce::PluginDescription theDescription;

    juce::AudioChannelSet channelSetFor (int numChannels)
    {
        switch (numChannels)
        {
            case 0: return juce::AudioChannelSet::disabled();
            case 1: return juce::AudioChannelSet::mono();
            case 2: return juce::AudioChannelSet::stereo();
            case 3: return juce::AudioChannelSet::createLCR();
            case 6: return juce::AudioChannelSet::create5point1();
            case 8: return juce::AudioChannelSet::create7point1();
            default: return juce::AudioChannelSet::discreteChannels (numChannels);
        }
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    class Vst3Plugin : public HostedPlugin, private juce::AudioPlayHead
    {
    public:
        explicit Vst3Plugin (std::unique_ptr<juce::AudioPluginInstance> i)
            : instance (std::move (i))
        {
            for (auto* p : instance->getParameters())
                if (p != instance->getBypassParameter())
                    parameters.push_back (p);

            instance->setPlayHead (this);
        }

        ~Vst3Plugin() override
        {
            if (prepared)
                instance->releaseResources();
        }

        bool setLayout (int numIn, int numOut) override
        {
            release();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (channelSetFor (numIn));
            layout.outputBuses.add (channelSetFor (numOut));
            return instance->setBusesLayout (layout);
        }

        int numInputs() const override { return instance->getTotalNumInputChannels(); }
        int numOutputs() const override { return instance->getTotalNumOutputChannels(); }

        void prepare (double sampleRate, int maxBlockSize) override
        {
            release();
            instance->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
            instance->prepareToPlay (sampleRate, maxBlockSize);
            buffer.setSize (std::max (numInputs(), numOutputs()), maxBlockSize);
            rate = sampleRate;
            prepared = true;
        }

        void process (const float* const* in, float* const* out, int numSamples) override
        {
            // Hosts hand over whatever their engine has; a block larger than the prepared one
            // reaches the plug-in as it is.
            buffer.setSize (std::max (numInputs(), numOutputs()), numSamples, false, false, true);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                if (ch < numInputs())
                    buffer.copyFrom (ch, 0, in[ch], numSamples);
                else
                    buffer.clear (ch, 0, numSamples);
            }

            midi.clear();
            instance->processBlock (buffer, midi);

            for (int ch = 0; ch < numOutputs(); ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + numSamples, out[ch]);
        }

        int numParameters() const override { return (int) parameters.size(); }
        std::string parameterName (int index) const override { return parameters[(size_t) index]->getName (256).toStdString(); }
        void setParameter (int index, float value) override { parameters[(size_t) index]->setValue (value); }
        float getParameter (int index) override { return parameters[(size_t) index]->getValue(); }

        void setBypass (bool bypassed) override
        {
            if (auto* bypass = instance->getBypassParameter())
                bypass->setValue (bypassed ? 1.0f : 0.0f);
        }

        void setTransport (const Transport& t) override
        {
            const std::lock_guard<std::mutex> guard (transportLock);
            transport = t;
        }

        int latencySamples() override
        {
            // The plug-in announces a new latency asynchronously (restartComponent), and the
            // host takes it on its message thread.
            pumpMessages (200);
            return instance->getLatencySamples();
        }

        std::vector<std::uint8_t> getState() override
        {
            juce::MemoryBlock block;
            instance->getStateInformation (block);
            const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
            return { bytes, bytes + block.getSize() };
        }

        void setState (const std::vector<std::uint8_t>& bytes) override
        {
            instance->setStateInformation (bytes.data(), (int) bytes.size());
        }

        juce::AudioPluginInstance& juceInstance() { return *instance; }

    private:
        void release()
        {
            if (prepared)
            {
                instance->releaseResources();
                prepared = false;
            }
        }

        juce::Optional<PositionInfo> getPosition() const override
        {
            const std::lock_guard<std::mutex> guard (transportLock);
            PositionInfo info;
            info.setBpm (transport.bpm);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport.numerator, transport.denominator });
            info.setIsPlaying (transport.playing);
            info.setTimeInSamples (transport.samplePosition);
            info.setTimeInSeconds ((double) transport.samplePosition / rate);
            info.setPpqPosition (transport.ppqPosition);
            return info;
        }

        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::vector<juce::AudioProcessorParameter*> parameters;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        mutable std::mutex transportLock;
        Transport transport;
        double rate = 44100.0;
        bool prepared = false;
    };

    std::unique_ptr<HostedPlugin> createVst3()
    {
        juce::String error;
        auto instance = theFormat->createInstanceFromDescription (theDescription, 44100.0, 512, error);

        if (instance == nullptr)
        {
            std::cerr << "could not instantiate: " << error << "\n";
            return nullptr;
        }

        return std::make_unique<Vst3Plugin> (std::move (instance));
    }
}

//==============================================================================
TEST (Vst3Module, DescribesTheEffect)
{
    EXPECT_EQ (theDescription.name, "Orbiflux");
    EXPECT_EQ (theDescription.manufacturerName, "Zelvora");
    EXPECT_EQ (theDescription.version, "1.4.1");
    EXPECT_EQ (theDescription.pluginFormatName, "VST3");
    EXPECT_FALSE (theDescription.isInstrument);
    EXPECT_TRUE (theDescription.category.contains ("Fx")) << theDescription.category;
    EXPECT_TRUE (theDescription.category.contains ("Modulation")) << theDescription.category;
    EXPECT_EQ (theDescription.numInputChannels, 2);
    EXPECT_EQ (theDescription.numOutputChannels, 2);
}

TEST (Vst3Module, OffersAHostBypassBesideItsParameters)
{
    auto plugin = createVst3();
    ASSERT_NE (plugin, nullptr);
    auto& instance = static_cast<Vst3Plugin&> (*plugin).juceInstance();

    EXPECT_EQ (instance.getParameters().size(), numPluginParameters + 1);
    ASSERT_NE (instance.getBypassParameter(), nullptr);
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance.getLatencySamples(), 0);
}

//==============================================================================
// What the plug-in reports to the host in a block. JUCE's VST3 hosting hands a plug-in's
// reported values only to the plug-in's own controller, which ignores them while processing
// runs; hosts such as Ardour take every value a plug-in reports as an edit of the user's and
// write it over their own. So these checks run one block straight through the plug-in's
// IAudioProcessor, with an output-changes list of their own, and read what comes back.
namespace
{
    using namespace Steinberg;

    class ValueQueue final : public Vst::IParamValueQueue
    {
    public:
        explicit ValueQueue (Vst::ParamID idIn) : id (idIn) {}

        tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

        tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
        {
            if (index < 0 || index >= getPointCount())
                return kInvalidArgument;

            offset = points[(size_t) index].first;
            value = points[(size_t) index].second;
            return kResultOk;
        }

        tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
        {
            index = (int32) points.size();
            points.emplace_back (offset, value);
            return kResultOk;
        }

        Vst::ParamID id;
        std::vector<std::pair<int32, Vst::ParamValue>> points;
    };

    class ValueChanges final : public Vst::IParameterChanges
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
        }

        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
        {
            index = (int32) queues.size();
            queues.push_back (std::make_unique<ValueQueue> (id));
            return queues.back().get();
        }

        std::vector<std::unique_ptr<ValueQueue>> queues;
    };

    // The plug-in's own component behind JUCE's hosting.
    Vst::IComponent* componentOf (Vst3Plugin& plugin)
    {
        Vst::IComponent* component = nullptr;

        struct Visitor : juce::ExtensionsVisitor
        {
            Vst::IComponent*& result;
            explicit Visitor (Vst::IComponent*& r) : result (r) {}
            void visitVST3Client (const VST3Client& client) override { result = client.getIComponentPtr(); }
        } visitor { component };

        plugin.juceInstance().getExtensions (visitor);
        EXPECT_NE (component, nullptr);
        return component;
    }

    // The values the plug-in reports in one block of silence, by parameter name.
    std::map<std::string, double> reportedInOneBlock (Vst3Plugin& plugin)
    {
        auto* component = componentOf (plugin);

        Vst::IAudioProcessor* processor = nullptr;

        if (component == nullptr || component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) != kResultOk)
        {
            ADD_FAILURE() << "no IAudioProcessor";
            return {};
        }

        constexpr int numSamples = 64;
        std::vector<float> left (numSamples), right (numSamples), outLeft (numSamples), outRight (numSamples);
        float* in[] = { left.data(), right.data() };
        float* out[] = { outLeft.data(), outRight.data() };

        Vst::AudioBusBuffers inputBus, outputBus;
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = in;
        outputBus.channelBuffers32 = out;

        ValueChanges inputChanges, outputChanges;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;

        EXPECT_EQ (processor->process (data), kResultOk);
        processor->release();

        std::map<int, std::string> names;
        for (auto* p : plugin.juceInstance().getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                names[withId->getParameterID().getIntValue()] = p->getName (64).toStdString();

        std::map<std::string, double> reported;

        for (auto& queue : outputChanges.queues)
            for (auto& point : queue->points)
                reported[names.count ((int) queue->id) > 0 ? names[(int) queue->id] : std::to_string (queue->id)] = point.second;

        return reported;
    }

    void prepareFromEngineThread (Vst3Plugin& plugin, double rate, int blockSize)
    {
        std::atomic<bool> done { false };
        std::thread engine ([&] { plugin.prepare (rate, blockSize); done = true; });

        while (! done)
            pumpMessages (1);

        engine.join();
    }

    std::string describe (const std::map<std::string, double>& reported)
    {
        std::string text;
        for (const auto& [name, value] : reported)
            text += name + " = " + std::to_string (value) + "; ";
        return text;
    }
}

TEST (Vst3Host, ThePlugInReportsNoValueOfItsOwnAroundPreparingAndRestoring)
{
    // A session saved with hand-made values.
    auto sourceHosted = createVst3();
    ASSERT_NE (sourceHosted, nullptr);
    auto& source = static_cast<Vst3Plugin&> (*sourceHosted);
    source.prepare (48000.0, 256);
    source.setParameter (TDEPTH, 0.8f);
    source.setParameter (MIX, 0.75f);
    source.setParameter (PTYPE, 0.5f);
    Session warmUp (source, 48000.0, SignalKind::sine, 1);
    warmUp.run (512, 256);
    pumpMessages (50);
    const auto saved = source.getState();

    // Reopened as Ardour does: prepared from its engine thread, given the state, played.
    auto reopenedHosted = createVst3();
    ASSERT_NE (reopenedHosted, nullptr);
    auto& reopened = static_cast<Vst3Plugin&> (*reopenedHosted);
    prepareFromEngineThread (reopened, 48000.0, 256);
    reopened.setState (saved);
    pumpMessages (50);

    const auto afterRestore = reportedInOneBlock (reopened);
    EXPECT_TRUE (afterRestore.empty()) << "reported after preparing and restoring: " << describe (afterRestore);

    // The host sets values, then changes the sample rate.
    reopened.setParameter (TTYPE, 5.0f / 6.0f);
    reopened.setParameter (HQ, 1.0f);
    prepareFromEngineThread (reopened, 96000.0, 256);
    pumpMessages (50);

    const auto afterRateChange = reportedInOneBlock (reopened);
    EXPECT_TRUE (afterRateChange.empty()) << "reported after a new sample rate: " << describe (afterRateChange);
}

//==============================================================================
// The editor through the plug-in's own editor interface, in a real window: it opens at its
// default size, follows the host to each of its three sizes (the plug-in's state records the
// size its editor took), and closes; again several times in a row. A size the host asks for
// lands on the editor's fixed aspect ratio, so 640 x 256 becomes 640 x 257 and 1440 x 577
// becomes 1439 x 577.
namespace
{
    // The plug-in's own state inside the host's stored form (JUCE keeps the component's
    // stream base64-encoded in an XML element).
    std::string componentStateText (Vst3Plugin& plugin)
    {
        const auto bytes = plugin.getState();
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());

        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock component;
        component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
        return { static_cast<const char*> (component.getData()), component.getSize() };
    }

    bool stateRecordsEditorSize (Vst3Plugin& plugin, int width, int height)
    {
        const auto text = componentStateText (plugin);
        return text.find ("newCurrentWidth=\"" + std::to_string (width) + "\"") != std::string::npos
            && text.find ("newCurrentHeight=\"" + std::to_string (height) + "\"") != std::string::npos;
    }
}

TEST (Vst3Editor, OpensResizesToTheThreeSizesAndCloses)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: CTest runs this under scripts/with-display.sh";

    auto plugin = createVst3();
    ASSERT_NE (plugin, nullptr);
    auto& hosted = static_cast<Vst3Plugin&> (*plugin);
    auto& instance = hosted.juceInstance();
    ASSERT_TRUE (instance.hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());
        ASSERT_NE (editor, nullptr);

        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        pumpMessages (300);

        EXPECT_EQ (editor->getWidth(), round == 0 ? 960 : 640) << "the last size, kept by the plug-in";
        EXPECT_NEAR (editor->getHeight(), round == 0 ? 385 : 256, 1);

        for (const auto size : { juce::Point<int> { 640, 256 }, { 1440, 577 }, { 960, 385 }, { 640, 256 } })
        {
            editor->setSize (size.x, size.y);
            pumpMessages (200);

            EXPECT_NEAR (editor->getWidth(), size.x, 1);
            EXPECT_NEAR (editor->getHeight(), size.y, 1);
            EXPECT_TRUE (stateRecordsEditorSize (hosted, editor->getWidth(), editor->getHeight()))
                << "the plug-in's editor is not " << editor->getWidth() << " x " << editor->getHeight();
        }

        editor.reset();
        pumpMessages (100);
    }
}

//==============================================================================
// A host that sizes the plug-in's window itself, as Ardour 7.3 does when its plug-in window
// is dragged: it calls the view's onSize with the window's new size and never asks
// checkSizeConstraint. JUCE's hosting always asks first, so this host drives the plug-in's
// view itself: an edit controller of its own on the hosted component, a top-level window of
// its own as the view's parent, and its message loop lent to the plug-in, as Linux hosts do.
namespace
{
    // The host's event loop watches the plug-in's file descriptors for it.
    class HostRunLoop final : public Linux::IRunLoop
    {
    public:
        HostRunLoop() = default;

        ~HostRunLoop()
        {
            for (const auto& entry : handlers)
                juce::LinuxEventLoop::unregisterFdCallback (entry.first);
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;

            auto& forFd = handlers[fd];

            if (forFd.empty())
            {
                juce::LinuxEventLoop::registerFdCallback (fd, [this] (int descriptor)
                {
                    // A handler may unregister itself from inside its call.
                    const auto current = handlers[descriptor];

                    for (auto* h : current)
                        h->onFDIsSet (descriptor);
                });
            }

            forFd.push_back (handler);
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            for (auto entry = handlers.begin(); entry != handlers.end();)
            {
                auto& forFd = entry->second;
                forFd.erase (std::remove (forFd.begin(), forFd.end(), handler), forFd.end());

                if (forFd.empty())
                {
                    juce::LinuxEventLoop::unregisterFdCallback (entry->first);
                    entry = handlers.erase (entry);
                }
                else
                {
                    ++entry;
                }
            }

            return kResultTrue;
        }

        // JUCE's plug-ins only watch file descriptors.
        tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

        tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

    private:
        std::map<Linux::FileDescriptor, std::vector<Linux::IEventHandler*>> handlers;
    };

    // The host's plug-in window: a titled top-level window, black where the plug-in draws
    // nothing.
    struct ImposingHostWindow : juce::Component
    {
        ImposingHostWindow()
        {
            setName ("Imposing Host");
            setOpaque (true);
            setSize (960, 385);
            addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    // The frame around the view: a size the plug-in asks for is given to the window and
    // confirmed with onSize, as the VST3 workflow has it.
    class ImposingFrame final : public IPlugFrame
    {
    public:
        explicit ImposingFrame (juce::Component& w) : window (w) {}

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            if (view == nullptr || newSize == nullptr)
                return kInvalidArgument;

            window.setSize (newSize->getWidth(), newSize->getHeight());
            view->onSize (newSize);
            return kResultTrue;
        }

        tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (asked, Linux::IRunLoop::iid))
            {
                *obj = static_cast<Linux::IRunLoop*> (&runLoop);
                return kResultTrue;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

    private:
        juce::Component& window;
        HostRunLoop runLoop;
    };

    // The plug-in's factory, from the module JUCE's hosting has loaded.
    IPluginFactory* factoryOf (juce::DynamicLibrary& module, const juce::File& bundle)
    {
        const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

        if (binaries.size() != 1 || ! module.open (binaries[0].getFullPathName()))
            return nullptr;

        using GetFactory = IPluginFactory* (PLUGIN_API*)();
        const auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
        return getFactory != nullptr ? getFactory() : nullptr;
    }

    // The colours of the host's window as the X server shows it, once it has the given size
    // and `ready` holds for them (at most ten seconds); an invalid picture when it never had
    // that size.
    juce::Image shownWindow (x11test::Connection& x, juce::Component& window, int width, int height,
                             const std::function<bool (const juce::Image&)>& ready)
    {
        juce::Image picture, previous;
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;

        do
        {
            pumpMessages (50);
            previous = picture;

            if (auto* peer = window.getPeer())
                picture = x.imageOf ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), { width, height });
        }
        while ((! picture.isValid() || ! test::samePicture (previous, picture) || ! ready (picture))
               && juce::Time::getMillisecondCounter() < giveUp);

        return picture;
    }
}

TEST (Vst3Editor, AWindowTheHostSizesWithoutAskingShowsTheWholePanel)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: CTest runs this under scripts/with-display.sh";

    if (const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        screen == nullptr || screen->totalArea.getWidth() < test::widestHostWindow || screen->totalArea.getHeight() < test::tallestHostWindow)
        GTEST_SKIP() << "the screen is too small to read a 1300 x 600 window back whole";

    x11test::Connection x;
    ASSERT_TRUE (x.isOpen());

    auto plugin = createVst3();
    ASSERT_NE (plugin, nullptr);
    auto& hosted = static_cast<Vst3Plugin&> (*plugin);
    auto* component = componentOf (hosted);
    ASSERT_NE (component, nullptr);

    juce::DynamicLibrary module;
    auto* factory = factoryOf (module, juce::File (theDescription.fileOrIdentifier));
    ASSERT_NE (factory, nullptr);

    TUID controllerId {};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller), kResultOk);
    factory->release();
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
    component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
    ASSERT_TRUE (controllerPoint != nullptr && componentPoint != nullptr);
    controllerPoint->connect (componentPoint);

    auto* view = controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);

    {
        ImposingHostWindow window;
        ImposingFrame frame (window);

        // The window manager takes the window on before anything is sized.
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
        const auto hasWindow = [&x]
        {
            const auto shown = x.windowsShownByThisProcess();
            return std::any_of (shown.begin(), shown.end(), [] (const auto& w) { return w.name == "Imposing Host"; });
        };

        while (! hasWindow() && juce::Time::getMillisecondCounter() < giveUp)
            pumpMessages (50);

        ASSERT_TRUE (hasWindow()) << "the host's window never showed";

        view->setFrame (&frame);
        ASSERT_EQ (view->attached ((void*) window.getPeer()->getNativeHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);

        // The window's size given to the plug-in, as a host does after its window changed.
        const auto impose = [&] (int width, int height)
        {
            window.setSize (width, height);
            ViewRect size { 0, 0, width, height };
            view->onSize (&size);
        };

        // The centres of IN, SYNC, MIX, LINK and OUT on the panel's 1920 x 770 canvas.
        const std::vector<juce::Point<float>> bottomRow { { 757, 717 }, { 851, 714 }, { 959, 717 }, { 1059, 714 }, { 1153, 717 } };
        const juce::Colour panelColour { 0xff313030 };

        struct Imposed
        {
            int width, height;
            juce::Point<int> panelOrigin;
            juce::Point<int> panelSize;   // also a window of the panel's own shape, which it fills
        };

        for (const auto& imposed : { Imposed { 1300, 446, { 94, 0 }, { 1112, 446 } },     // dragged shorter
                                     Imposed { 1300, 600, { 0, 39 }, { 1300, 521 } } })   // dragged taller
        {
            const auto size = juce::String (imposed.width) + "x" + juce::String (imposed.height);
            SCOPED_TRACE (size);

            // The panel at that scale in a window of its own shape.
            impose (imposed.panelSize.x, imposed.panelSize.y);
            const auto filled = shownWindow (x, window, imposed.panelSize.x, imposed.panelSize.y, test::panelFillsPicture);
            ASSERT_TRUE (filled.isValid()) << "the window never took the panel's shape";

            // The host's size, read back until the panel is drawn whole at its new place.
            impose (imposed.width, imposed.height);
            const auto shown = shownWindow (x, window, imposed.width, imposed.height, [&] (const juce::Image& p)
                                            { return test::panelShownWhole (p, imposed.panelOrigin, filled, bottomRow, panelColour); });
            ASSERT_TRUE (shown.isValid()) << "the window never took the host's size";

            test::expectPanelShownWhole (shown, imposed.panelOrigin, filled, bottomRow, panelColour);

            // The state keeps the panel's size.
            EXPECT_TRUE (stateRecordsEditorSize (hosted, imposed.panelSize.x, imposed.panelSize.y));

            if (const auto folder = juce::SystemStats::getEnvironmentVariable ("ORBIFLUX_TEST_PNG_DIR", {}); folder.isNotEmpty())
            {
                const auto file = juce::File (folder).getChildFile ("vst3-host-" + size + ".png");
                file.deleteFile();
                juce::FileOutputStream out (file);
                juce::PNGImageFormat().writeImageToStream (shown, out);
            }
        }

        view->removed();
        view->setFrame (nullptr);
    }

    view->release();
    controllerPoint->disconnect (componentPoint);
    controllerPoint->release();
    componentPoint->release();
    controller->terminate();
    controller->release();
    pumpMessages (100);
}

} // namespace orbiflux

using namespace orbiflux;

//==============================================================================
int main (int argc, char** argv)
{
    std::string path;

    if (const auto status = orbiflux::checks::startValidator (argc, argv, "plugin", "path to Orbiflux.vst3", path))
        return *status;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    int result = 1;

    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName());

        if (found.size() != 1)
        {
            std::cerr << "expected one plug-in in " << path << ", found " << found.size() << "\n";
            return 1;
        }

        theFormat = &format;
        theDescription = *found[0];

        auto& checks = currentFormat();
        checks.name = "VST3";
        checks.negotiatesLayouts = true;
        checks.create = createVst3;
        checks.idle = [] { pumpMessages (1); };

        // JUCE's VST3 client copies every block into scratch buffers sized by the host's
        // maxSamplesPerBlock before any of the plug-in's code runs, so a larger block
        // overruns them in the wrapper itself. VST3 forbids such blocks; the processor's own
        // handling of them is checked through the LV2 bundle.
        checks.oversizedBlocksRefusal = "VST3 hosts must not exceed maxSamplesPerBlock, and JUCE's VST3 client "
                                        "overruns its scratch buffers if one does";

        result = RUN_ALL_TESTS();
        theFormat = nullptr;
    }

    return result;
}
