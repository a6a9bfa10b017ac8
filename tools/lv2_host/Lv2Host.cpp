/*
 * Hosts one LV2 plug-in from a bundle through lilv. World loads the bundle, takes the plug-in
 * whose bundle URI matches it, and describes its classes, features, patch:writable parameters and
 * ports. Instance instantiates that plug-in with URID map and unmap, options and bounded-block
 * features, then runs it block by block. At the start of each run, parameter changes queued under
 * a lock are forged into patch:Set objects in the atom input, together with an optional
 * time:Position. After the run, patch:Set and StateChanged objects in the atom output are read
 * back. One UridMap, reached through the World, serves the host and every instance, and state
 * restore is serialized against run by the instantiation lock.
 */
#include "Lv2Host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orbiflux::lv2host
{
    namespace
    {
        // Predicates for the plug-in's class list and for each parameter's label.
        constexpr const char* rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
        constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

        // Atom port buffers: well above the 9200 bytes JUCE asks for, so that a block full of
        // parameter changes fits.
        constexpr size_t atomBufferBytes = 1 << 16;

        // A null node gives an empty string, so a missing name or label reads as empty. A URI node
        // gives its URI, and any other node gives its string form.
        std::string asString (const LilvNode* node)
        {
            if (node == nullptr)
                return {};

            if (lilv_node_is_uri (node))
                return lilv_node_as_uri (node);

            return lilv_node_as_string (node);
        }

        // A null collection gives an empty vector. Otherwise each node is converted with asString,
        // in the collection's order.
        std::vector<std::string> toStrings (const LilvNodes* nodes)
        {
            std::vector<std::string> result;

            if (nodes == nullptr)
                return result;

            LILV_FOREACH (nodes, i, nodes)
                result.push_back (asString (lilv_nodes_get (nodes, i)));

            return result;
        }

        // Takes the value of `predicate` on `subject` and accepts only float or int literals. No
        // value, or a value of another kind, gives `fallback`. The temporary predicate node and
        // the found value are both freed here, so the caller owns nothing.
        float numberOf (LilvWorld* world, const LilvNode* subject, const char* predicate, float fallback)
        {
            LilvNode* p = lilv_new_uri (world, predicate);
            LilvNode* value = lilv_world_get (world, subject, p, nullptr);
            float result = fallback;

            if (value != nullptr && (lilv_node_is_float (value) || lilv_node_is_int (value)))
                result = lilv_node_as_float (value);

            lilv_node_free (value);
            lilv_node_free (p);
            return result;
        }

        // Passed to the state callbacks as their opaque handle. `urids` converts keys and types
        // between ids and URIs, and `state` is the list filled on save or searched on restore.
        struct StateContext
        {
            UridMap* urids;
            State* state;
        };

        // Save callback. Keys and types are stored as URIs rather than ids, so a saved State does
        // not depend on the order in which ids were handed out. The value bytes are copied, so the
        // plug-in's buffer need not outlive the call. A repeated key is appended as a second
        // entry.
        LV2_State_Status storeEntry (LV2_State_Handle handle, std::uint32_t key, const void* value,
                                     size_t size, std::uint32_t type, std::uint32_t flags)
        {
            auto* context = static_cast<StateContext*> (handle);
            StateEntry entry;
            entry.key = context->urids->unmap (key);
            entry.type = context->urids->unmap (type);
            entry.flags = flags;
            entry.value.assign (static_cast<const std::uint8_t*> (value), static_cast<const std::uint8_t*> (value) + size);
            context->state->push_back (std::move (entry));
            return LV2_STATE_SUCCESS;
        }

        // Restore callback. It searches the entries in order by key URI, so with repeated keys the
        // first stored entry wins. The type URI is mapped back to an id of this map. The returned
        // pointer points into the context's State, so that State must outlive the restore call.
        const void* retrieveEntry (LV2_State_Handle handle, std::uint32_t key, size_t* size,
                                   std::uint32_t* type, std::uint32_t* flags)
        {
            auto* context = static_cast<StateContext*> (handle);
            const std::string keyUri = context->urids->unmap (key);

            for (const auto& entry : *context->state)
            {
                if (entry.key == keyUri)
                {
                    *size = entry.value.size();
                    *type = context->urids->map (entry.type.c_str());
                    *flags = entry.flags;
                    return entry.value.data();
                }
            }

            // An absent key returns null and leaves size, type and flags unwritten.
            return nullptr;
        }
    }

    //==============================================================================
    UridMap::UridMap()
    {
        // Both feature structs carry `this` as their handle, and captureless lambdas convert to
        // the C function pointers LV2 expects. The object must therefore keep one address for as
        // long as any plug-in holds these features.
        mapFeatureData.handle = this;
        mapFeatureData.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); };
        unmapFeatureData.handle = this;
        unmapFeatureData.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); };
    }

    // The lock guards both containers, so map and unmap may be called from several threads.
    LV2_URID UridMap::map (const char* uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = ids.find (uri);

        if (found != ids.end())
            return found->second;

        // Each string lives on the heap, so the c_str pointers returned by unmap stay valid when
        // the vector grows.
        uris.push_back (std::make_unique<std::string> (uri));
        // Ids are the string count after appending, so they run 1, 2, 3 and so on, and 0 is never
        // handed out. For example, the third new URI gets 3, and unmap(3) reads uris[2].
        const auto id = (LV2_URID) uris.size();
        ids.emplace (uri, id);
        return id;
    }

    const char* UridMap::unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Ids outside 1 to the count, 0 included, give null.
        return id >= 1 && id <= uris.size() ? uris[id - 1]->c_str() : nullptr;
    }

    //==============================================================================
    World::World (const std::string& bundlePath)
    {
        world = lilv_world_new();

        std::string path = bundlePath;

        // The bundle URI must end in a slash. For example, "/a/b.lv2" becomes "/a/b.lv2/", and an
        // empty path becomes "/".
        if (path.empty() || path.back() != '/')
            path += '/';

        LilvNode* bundle = lilv_new_file_uri (world, nullptr, path.c_str());
        lilv_world_load_bundle (world, bundle);

        // Every plug-in the world knows is checked, and the first whose bundle URI equals the
        // loaded bundle is taken. Further plug-ins in the same bundle are ignored.
        const LilvPlugins* plugins = lilv_world_get_all_plugins (world);

        LILV_FOREACH (plugins, i, plugins)
        {
            const LilvPlugin* p = lilv_plugins_get (plugins, i);

            if (lilv_node_equals (lilv_plugin_get_bundle_uri (p), bundle))
            {
                pluginPtr = p;
                break;
            }
        }

        // Freed only after the comparisons, which read it. pluginPtr points into the world, not
        // into this node.
        lilv_node_free (bundle);

        // With no match, `error` is set and describe is skipped, so pluginInfo keeps its defaults.
        if (pluginPtr == nullptr)
        {
            error = "no plug-in in bundle " + path;
            return;
        }

        describe();
    }

    World::~World()
    {
        // Freeing the world also frees the plug-in and port data that pluginPtr and the instances
        // point into, so each Instance must be destroyed before its World.
        lilv_world_free (world);
    }

    // Nodes made here with lilv_new_uri, or returned as copies such as the name and the node
    // lists, are freed here. Nodes from lilv_plugin_get_uri and lilv_plugin_get_library_uri belong
    // to lilv and are only read.
    void World::describe()
    {
        auto& info = pluginInfo;
        const LilvNode* uri = lilv_plugin_get_uri (pluginPtr);
        info.uri = lilv_node_as_uri (uri);

        LilvNode* name = lilv_plugin_get_name (pluginPtr);
        info.name = asString (name);
        lilv_node_free (name);

        info.binaryUri = asString (lilv_plugin_get_library_uri (pluginPtr));

        LilvNode* typePredicate = lilv_new_uri (world, rdfType);
        // The class list is read from the world's statements about the plug-in URI, so it holds
        // every declared rdf:type URI.
        LilvNodes* types = lilv_world_find_nodes (world, uri, typePredicate, nullptr);
        info.types = toStrings (types);
        lilv_nodes_free (types);

        LilvNodes* required = lilv_plugin_get_required_features (pluginPtr);
        info.requiredFeatures = toStrings (required);
        lilv_nodes_free (required);

        LilvNodes* extensions = lilv_plugin_get_extension_data (pluginPtr);
        info.extensionData = toStrings (extensions);
        lilv_nodes_free (extensions);

        LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
        LilvNode* labelPredicate = lilv_new_uri (world, rdfsLabel);
        // Parameters are the objects of patch:writable on the plug-in, listed in the world's order
        // until setParameterOrder changes it.
        LilvNodes* parameters = lilv_world_find_nodes (world, uri, writable, nullptr);

        LILV_FOREACH (nodes, i, parameters)
        {
            const LilvNode* parameter = lilv_nodes_get (parameters, i);
            ParameterInfo p;
            p.uri = asString (parameter);

            LilvNode* label = lilv_world_get (world, parameter, labelPredicate, nullptr);
            p.label = asString (label);
            lilv_node_free (label);

            // Missing or non-numeric bounds fall back to 0, 1 and 0, so an unannotated parameter
            // reads as the range 0 to 1 with default 0.
            p.minimum = numberOf (world, parameter, LV2_CORE__minimum, 0.0f);
            p.maximum = numberOf (world, parameter, LV2_CORE__maximum, 1.0f);
            p.defaultValue = numberOf (world, parameter, LV2_CORE__default, 0.0f);
            info.parameters.push_back (p);
        }

        lilv_nodes_free (parameters);
        lilv_node_free (labelPredicate);
        lilv_node_free (writable);
        lilv_node_free (typePredicate);

        LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* output = lilv_new_uri (world, LV2_CORE__OutputPort);
        LilvNode* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri (world, LV2_ATOM__AtomPort);

        // Each count needs both classes. For example, an audio input counts only in audioInputs,
        // and a port of any other type counts only in `total`.
        info.ports.audioInputs = (int) lilv_plugin_get_num_ports_of_class (pluginPtr, input, audio, nullptr);
        info.ports.audioOutputs = (int) lilv_plugin_get_num_ports_of_class (pluginPtr, output, audio, nullptr);
        info.ports.atomInputs = (int) lilv_plugin_get_num_ports_of_class (pluginPtr, input, atom, nullptr);
        info.ports.atomOutputs = (int) lilv_plugin_get_num_ports_of_class (pluginPtr, output, atom, nullptr);
        info.ports.controlInputs = (int) lilv_plugin_get_num_ports_of_class (pluginPtr, input, control, nullptr);
        info.ports.controlOutputs = (int) lilv_plugin_get_num_ports_of_class (pluginPtr, output, control, nullptr);
        info.ports.total = (int) lilv_plugin_get_num_ports (pluginPtr);
        info.hasLatencyPort = lilv_plugin_has_latency (pluginPtr);

        for (auto* n : { input, output, audio, control, atom })
            lilv_node_free (n);
    }

    // Reorders the parameters to follow `uris`. An unknown URI, or a list whose length differs
    // from the parameter count, returns false and leaves the order unchanged. For example, with
    // parameters {a, b, c}, the list {c, a, b} succeeds, while {a, b} and {a, b, d} fail. It must
    // run before any Instance is built, because an Instance takes its parameter indices from this
    // order.
    bool World::setParameterOrder (const std::vector<std::string>& uris)
    {
        std::vector<ParameterInfo> ordered;

        for (const auto& u : uris)
        {
            const auto found = std::find_if (pluginInfo.parameters.begin(), pluginInfo.parameters.end(),
                                             [&] (const ParameterInfo& p) { return p.uri == u; });

            if (found == pluginInfo.parameters.end())
                return false;

            ordered.push_back (*found);
        }

        if (ordered.size() != pluginInfo.parameters.size())
            return false;

        pluginInfo.parameters = ordered;
        return true;
    }

    //==============================================================================
    Instance::Instance (World& w, double sampleRate, int maxBlockLength)
        : world (w), rate (sampleRate), maxBlock (maxBlockLength)
    {
        // The URIDs are mapped before any check for a plug-in, so the ids in `u` are set even when
        // instantiation is skipped.
        auto& urids = world.urids();
        auto map = [&] (const char* uri) { return urids.map (uri); };

        u.atomSequence = map (LV2_ATOM__Sequence);
        u.atomObject = map (LV2_ATOM__Object);
        u.atomBlank = map (LV2_ATOM__Blank);
        u.atomFloat = map (LV2_ATOM__Float);
        u.atomDouble = map (LV2_ATOM__Double);
        u.atomInt = map (LV2_ATOM__Int);
        u.atomLong = map (LV2_ATOM__Long);
        u.atomUrid = map (LV2_ATOM__URID);
        u.atomChunk = map (LV2_ATOM__Chunk);
        u.patchSet = map (LV2_PATCH__Set);
        u.patchProperty = map (LV2_PATCH__property);
        u.patchValue = map (LV2_PATCH__value);
        u.timePosition = map (LV2_TIME__Position);
        u.timeFrame = map (LV2_TIME__frame);
        u.timeSpeed = map (LV2_TIME__speed);
        u.timeBpm = map (LV2_TIME__beatsPerMinute);
        u.timeBar = map (LV2_TIME__bar);
        u.timeBarBeat = map (LV2_TIME__barBeat);
        u.timeBeat = map (LV2_TIME__beat);
        u.timeBeatsPerBar = map (LV2_TIME__beatsPerBar);
        u.timeBeatUnit = map (LV2_TIME__beatUnit);
        u.stateChanged = map (LV2_STATE__StateChanged);
        u.bufMaxBlock = map (LV2_BUF_SIZE__maxBlockLength);
        u.bufMinBlock = map (LV2_BUF_SIZE__minBlockLength);
        u.bufNominalBlock = map (LV2_BUF_SIZE__nominalBlockLength);
        u.bufSequenceSize = map (LV2_BUF_SIZE__sequenceSize);
        u.paramSampleRate = map (LV2_PARAMETERS__sampleRate);

        // parameterUrids is fixed at construction in the world's parameter order. Parameter
        // indices in setParameter, knownValue and the reported map are positions in this list.
        for (const auto& p : world.info().parameters)
            parameterUrids.push_back (map (p.uri.c_str()));

        // NaN marks a parameter whose value has been neither sent nor reported back.
        known.assign (parameterUrids.size(), std::numeric_limits<float>::quiet_NaN());

        // Without a plug-in the constructor stops here, before options, features and ports are set
        // up.
        if (world.plugin() == nullptr)
            return;

        // These values live in members because the options array stores pointers to them. Blocks
        // are bounded between 1 and maxBlockLength, with maxBlockLength as the nominal size, and
        // sequenceSize gives the atom buffer capacity of 65536 bytes.
        optionMaxBlock = maxBlockLength;
        optionMinBlock = 1;
        optionNominalBlock = maxBlockLength;
        optionSequenceSize = (std::int32_t) atomBufferBytes;
        optionSampleRate = (float) sampleRate;

        // The all-zero entry ends the options list.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, u.bufMaxBlock, sizeof (std::int32_t), u.atomInt, &optionMaxBlock },
            { LV2_OPTIONS_INSTANCE, 0, u.bufMinBlock, sizeof (std::int32_t), u.atomInt, &optionMinBlock },
            { LV2_OPTIONS_INSTANCE, 0, u.bufNominalBlock, sizeof (std::int32_t), u.atomInt, &optionNominalBlock },
            { LV2_OPTIONS_INSTANCE, 0, u.bufSequenceSize, sizeof (std::int32_t), u.atomInt, &optionSequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, u.paramSampleRate, sizeof (float), u.atomFloat, &optionSampleRate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
        };

        // Like the options, the features and their null-terminated array are members, so their
        // addresses stay valid after instantiation for as long as the plug-in may use them.
        mapFeature = { LV2_URID__map, &urids.mapFeatureData };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeatureData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (world.plugin(), sampleRate, features.data());

        if (instance == nullptr)
            return;

        // Ports: classify and connect everything that is not audio once; audio buffers are
        // connected in every run.
        LilvWorld* lw = world.lilv();
        LilvNode* input = lilv_new_uri (lw, LV2_CORE__InputPort);
        LilvNode* audio = lilv_new_uri (lw, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri (lw, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri (lw, LV2_ATOM__AtomPort);
        LilvNode* enabledDesignation = lilv_new_uri (lw, LV2_CORE_PREFIX "enabled");
        LilvNode* freeWheelingDesignation = lilv_new_uri (lw, LV2_CORE__freeWheeling);

        const auto numPorts = lilv_plugin_get_num_ports (world.plugin());
        // controlValues has one slot per port index, not only per control port, so any port index
        // addresses it directly.
        ports.resize (numPorts);
        controlValues.assign (numPorts, 0.0f);
        // uint64 elements keep the atom headers 8-byte aligned. 65536 bytes give 8192 elements per
        // buffer.
        atomInBuffer.assign (atomBufferBytes / sizeof (std::uint64_t), 0);
        atomOutBuffer.assign (atomBufferBytes / sizeof (std::uint64_t), 0);

        int audioIn = 0, audioOut = 0;

        for (std::uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (world.plugin(), i);
            auto& p = ports[i];
            p.symbol = lilv_node_as_string (lilv_port_get_symbol (world.plugin(), port));
            const bool isInput = lilv_port_is_a (world.plugin(), port, input);

            if (lilv_port_is_a (world.plugin(), port, audio))
            {
                p.kind = isInput ? Port::audioIn : Port::audioOut;
                // Audio ports are numbered separately for each direction, in port-index order. For
                // example, ports audio-in, control, audio-in get channels 0 and 1, which select
                // the caller's arrays in run.
                p.channel = isInput ? audioIn++ : audioOut++;
            }
            else if (lilv_port_is_a (world.plugin(), port, atom))
            {
                p.kind = isInput ? Port::atomIn : Port::atomOut;
                // Every atom input shares atomInBuffer and every atom output shares atomOutBuffer,
                // so two atom inputs see the same sequence.
                lilv_instance_connect_port (instance, i, isInput ? atomInBuffer.data() : atomOutBuffer.data());
            }
            else if (lilv_port_is_a (world.plugin(), port, control))
            {
                p.kind = isInput ? Port::controlIn : Port::controlOut;
                LilvNode* defaultValue = nullptr;
                // Only the default is read. A control port without one starts at 0.
                lilv_port_get_range (world.plugin(), port, &defaultValue, nullptr, nullptr);

                if (defaultValue != nullptr)
                    controlValues[i] = lilv_node_as_float (defaultValue);

                lilv_node_free (defaultValue);
                // Output control ports are connected as well, so values the plug-in writes, such
                // as latency, appear in controlValues after a run.
                lilv_instance_connect_port (instance, i, &controlValues[i]);
            }
            else
            {
                // An unknown port kind: connect nothing; lv2:connectionOptional ports may stay so.
                lilv_instance_connect_port (instance, i, nullptr);
            }
        }

        // Sized to maxBlockLength up front. run grows them when a longer block arrives.
        audioInputs.assign ((size_t) audioIn, std::vector<float> ((size_t) maxBlockLength, 0.0f));
        audioOutputs.assign ((size_t) audioOut, std::vector<float> ((size_t) maxBlockLength, 0.0f));

        if (world.info().hasLatencyPort)
            latencyPort = (int) lilv_plugin_get_latency_port_index (world.plugin());

        if (const LilvPort* e = lilv_plugin_get_port_by_designation (world.plugin(), input, enabledDesignation))
            enabledPort = (int) lilv_port_get_index (world.plugin(), e);

        if (const LilvPort* f = lilv_plugin_get_port_by_designation (world.plugin(), input, freeWheelingDesignation))
            freeWheelingPort = (int) lilv_port_get_index (world.plugin(), f);

        // These starting values override the ports' defaults: the plug-in starts enabled and not
        // free-wheeling.
        if (enabledPort >= 0)
            controlValues[(size_t) enabledPort] = 1.0f;

        if (freeWheelingPort >= 0)
            controlValues[(size_t) freeWheelingPort] = 0.0f;

        for (auto* n : { input, audio, control, atom, enabledDesignation, freeWheelingDesignation })
            lilv_node_free (n);
    }

    Instance::~Instance()
    {
        // Deactivation happens only if activate ran, keeping activate and deactivate paired before
        // the instance is freed.
        if (instance != nullptr)
        {
            if (active)
                lilv_instance_deactivate (instance);

            lilv_instance_free (instance);
        }
    }

    // Does nothing if already active, so run can call it on every block and only the first call
    // activates.
    void Instance::activate()
    {
        if (instance != nullptr && ! active)
        {
            lilv_instance_activate (instance);
            active = true;
        }
    }

    void Instance::deactivate()
    {
        if (instance != nullptr && active)
        {
            lilv_instance_deactivate (instance);
            active = false;
        }
    }

    // Only queues the change under pendingLock, so other threads may call it. The value reaches
    // the plug-in in the next run's input sequence, and every queued change is sent in order.
    void Instance::setParameter (int index, float value)
    {
        const std::lock_guard<std::mutex> guard (pendingLock);
        pending.emplace_back (index, value);
    }

    // With everyRun false, the position goes out in the next run only. With everyRun true, it is
    // repeated each run until clearTimePosition. The frame is sent as given and is not advanced
    // between runs.
    void Instance::setTimePosition (const TimePosition& p, bool everyRun)
    {
        position = p;
        sendPosition = true;
        sendPositionOnce = ! everyRun;
    }

    void Instance::clearTimePosition() { sendPosition = false; }

    // Takes effect at the next run, since the plug-in reads the connected slot. It does nothing if
    // the plug-in has no enabled port.
    void Instance::setEnabled (bool enabled)
    {
        if (enabledPort >= 0)
            controlValues[(size_t) enabledPort] = enabled ? 1.0f : 0.0f;
    }

    void Instance::setFreeWheeling (bool freeWheeling)
    {
        if (freeWheelingPort >= 0)
            controlValues[(size_t) freeWheelingPort] = freeWheeling ? 1.0f : 0.0f;
    }

    void Instance::buildInputSequence (std::uint32_t)
    {
        {
            const std::lock_guard<std::mutex> guard (pendingLock);
            // The swap takes the whole queue while holding the lock only briefly. Calls to
            // setParameter made during forging go into the emptied pending list.
            sending.swap (pending);
            pending.clear();
        }

        LV2_Atom_Forge forge;
        // The forge maps its atom types through the same map the plug-in received.
        lv2_atom_forge_init (&forge, &world.urids().mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (atomInBuffer.data()), atomBufferBytes);

        LV2_Atom_Forge_Frame sequence;
        // A frame unit of 0 means event times are in audio frames. Every event here is stamped at
        // frame 0.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        if (sendPosition)
        {
            const double beatsPerBar = position.beatsPerBar;
            // bar and barBeat come from the absolute beat. For example, beat 9.5 with 4 beats per
            // bar gives bar floor(2.375) = 2 and barBeat 9.5 - 8 = 1.5.
            const auto bar = (std::int64_t) std::floor (position.beat / beatsPerBar);

            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, u.timePosition);
            lv2_atom_forge_key (&forge, u.timeFrame);
            lv2_atom_forge_long (&forge, position.frame);
            lv2_atom_forge_key (&forge, u.timeSpeed);
            // Speed is 1 while playing and 0 when stopped.
            lv2_atom_forge_float (&forge, position.playing ? 1.0f : 0.0f);
            lv2_atom_forge_key (&forge, u.timeBpm);
            lv2_atom_forge_float (&forge, (float) position.bpm);
            lv2_atom_forge_key (&forge, u.timeBeat);
            lv2_atom_forge_double (&forge, position.beat);
            lv2_atom_forge_key (&forge, u.timeBar);
            lv2_atom_forge_long (&forge, bar);
            lv2_atom_forge_key (&forge, u.timeBarBeat);
            lv2_atom_forge_float (&forge, (float) (position.beat - (double) bar * beatsPerBar));
            lv2_atom_forge_key (&forge, u.timeBeatsPerBar);
            lv2_atom_forge_float (&forge, position.beatsPerBar);
            lv2_atom_forge_key (&forge, u.timeBeatUnit);
            lv2_atom_forge_int (&forge, position.beatUnit);
            lv2_atom_forge_pop (&forge, &object);

            if (sendPositionOnce)
                sendPosition = false;
        }

        for (const auto& [index, value] : sending)
        {
            // Indices outside the parameter list are skipped without notice.
            if (index < 0 || (size_t) index >= parameterUrids.size())
                continue;

            LV2_Atom_Forge_Frame object;

            if (lv2_atom_forge_frame_time (&forge, 0) == 0)
                break;   // buffer full: the rest waits for the next run

            lv2_atom_forge_object (&forge, &object, 0, u.patchSet);
            lv2_atom_forge_key (&forge, u.patchProperty);
            lv2_atom_forge_urid (&forge, parameterUrids[(size_t) index]);
            lv2_atom_forge_key (&forge, u.patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
            // The known value changes as soon as the change is forged, before the plug-in has run.
            known[(size_t) index] = value;
        }

        sending.clear();
        // Closing the sequence frame writes its final size into the header.
        lv2_atom_forge_pop (&forge, &sequence);

        // The output port: tell the plug-in how much room it has.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOutBuffer.data());
        // Before the run, the output header declares a Chunk whose size is the free room: 65536 -
        // 8 = 65528 bytes. The plug-in writes its Sequence over it.
        out->atom.size = (std::uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        out->atom.type = u.atomChunk;
    }

    void Instance::readOutputSequence()
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOutBuffer.data());

        // If the plug-in left the Chunk header in place, there is nothing to read.
        if (sequence->atom.type != u.atomSequence)
            return;

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != u.atomObject && event->body.type != u.atomBlank)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            // stateChanged is only set here. Nothing in this file clears it.
            if (object->body.otype == u.stateChanged)
            {
                stateChanged = true;
                continue;
            }

            if (object->body.otype != u.patchSet)
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, u.patchProperty, &property, u.patchValue, &value, 0);

            // Only URID properties with float values are taken. Any other patch:Set is ignored.
            if (property == nullptr || value == nullptr || property->type != u.atomUrid || value->type != u.atomFloat)
                continue;

            const auto urid = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
            const auto found = std::find (parameterUrids.begin(), parameterUrids.end(), urid);

            if (found == parameterUrids.end())
                continue;

            const auto index = (int) (found - parameterUrids.begin());
            const float v = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            // A later report for the same index in one run overwrites the earlier one. Reports
            // pile up until takeReportedParameters.
            reported[index] = v;
            known[(size_t) index] = v;
        }
    }

    void Instance::run (const float* const* in, float* const* out, std::uint32_t numSamples)
    {
        if (instance == nullptr)
            return;

        // The instantiation lock is held for the whole block, so restoreState cannot run in the
        // middle of it.
        const std::lock_guard<std::mutex> instantiationGuard (instantiationLock);
        activate();

        // Buffers grow to fit the block and never shrink.
        for (auto& b : audioInputs)
            if (b.size() < numSamples)
                b.resize (numSamples);

        for (auto& b : audioOutputs)
            if (b.size() < numSamples)
                b.resize (numSamples);

        // `in` must hold one pointer per audio input and `out` one per audio output, each with at
        // least numSamples samples.
        for (size_t ch = 0; ch < audioInputs.size(); ++ch)
            std::copy (in[ch], in[ch] + numSamples, audioInputs[ch].begin());

        // Audio ports are reconnected every block because a resize above may have moved the
        // buffers.
        for (size_t i = 0; i < ports.size(); ++i)
        {
            if (ports[i].kind == Port::audioIn)
                lilv_instance_connect_port (instance, (std::uint32_t) i, audioInputs[(size_t) ports[i].channel].data());
            else if (ports[i].kind == Port::audioOut)
                lilv_instance_connect_port (instance, (std::uint32_t) i, audioOutputs[(size_t) ports[i].channel].data());
        }

        // The input sequence is built before the run, and the output sequence and latency are read
        // after it.
        buildInputSequence (numSamples);
        lilv_instance_run (instance, numSamples);
        readOutputSequence();

        if (latencyPort >= 0)
            latencyValue = controlValues[(size_t) latencyPort];

        for (size_t ch = 0; ch < audioOutputs.size(); ++ch)
            std::copy (audioOutputs[ch].begin(), audioOutputs[ch].begin() + numSamples, out[ch]);
    }

    std::map<int, float> Instance::takeReportedParameters()
    {
        std::map<int, float> result;
        // The swap leaves `reported` empty, so each report is returned once.
        result.swap (reported);
        return result;
    }

    float Instance::knownValue (int index)
    {
        // NaN stands for an index out of range or a value not yet known.
        return index >= 0 && (size_t) index < known.size() ? known[(size_t) index] : std::numeric_limits<float>::quiet_NaN();
    }

    bool Instance::hasStateInterface() const
    {
        return instance != nullptr && lilv_instance_get_extension_data (instance, LV2_STATE__interface) != nullptr;
    }

    State Instance::saveState()
    {
        State state;

        if (! hasStateInterface())
            return state;

        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        StateContext context { &world.urids(), &state };
        // The state calls receive only URID map and unmap.
        const LV2_Feature* stateFeatures[] = { &mapFeature, &unmapFeature, nullptr };

        // Saving may run alongside run(), as the state interface allows.
        iface->save (lilv_instance_get_handle (instance), storeEntry, &context,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, stateFeatures);
        return state;
    }

    bool Instance::restoreState (const State& state)
    {
        if (! hasStateInterface())
            return false;

        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        // The copy keeps the entries that retrieveEntry points into alive for the whole restore,
        // and lets the context hold a non-const pointer.
        State copy = state;
        StateContext context { &world.urids(), &copy };
        const LV2_Feature* stateFeatures[] = { &mapFeature, &unmapFeature, nullptr };

        // Restoring belongs to the instantiation threading class: never alongside run().
        const std::lock_guard<std::mutex> instantiationGuard (instantiationLock);
        // True only when the plug-in answers LV2_STATE_SUCCESS.
        return iface->restore (lilv_instance_get_handle (instance), retrieveEntry, &context,
                               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, stateFeatures) == LV2_STATE_SUCCESS;
    }
}
