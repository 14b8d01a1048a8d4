// A small LV2 host on lilv for the tests and the bench: finds Brisklet.lv2 by its URI in a copy of
// the built bundle, instantiates it with a URID map and the block length options, feeds it MIDI
// and time positions at their frames, reads its notify port, and saves and restores its state.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lv2/Ports.h"
#include "tests/support/TempFolder.h"

namespace lv2host {

// URIs to numbers and back, as a host's map and unmap features.
class Urids {
public:
    LV2_URID map(const char* uri) {
        auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        names.push_back(uri);
        return ids[uri] = static_cast<LV2_URID>(names.size());
    }
    const char* unmap(LV2_URID id) const { return id >= 1 && id <= names.size() ? names[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeature{this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Urids*>(h)->map(uri); }};
    LV2_URID_Unmap unmapFeature{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<Urids*>(h)->unmap(id); }};

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> names;
};

// A factory preset as the host's preset menu lists it.
struct Preset {
    std::string uri, label;
    float values[kParamPortCount] = {};
};

// The world: lilv with nothing but a fresh copy of the bundle on its path, so that whatever an
// instance writes beside its library stays in the copy.
class World {
public:
    explicit World(const std::string& builtBundle) {
        std::filesystem::copy(builtBundle, folder.path / "Brisklet.lv2", std::filesystem::copy_options::recursive);
        world = lilv_world_new();
        LilvNode* path = lilv_new_string(world, folder.path.c_str());
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        for (uint32_t i = 0; plugin && i < kParamPortCount; ++i)
            symbols.push_back(lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i))));
    }
    ~World() { lilv_world_free(world); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The presets with their port values, read through lilv's state loader as a host applies them.
    std::vector<Preset> presets() {
        std::vector<Preset> out;
        LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
        LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH (nodes, i, related) {
            const LilvNode* node = lilv_nodes_get(related, i);
            lilv_world_load_resource(world, node);
            LilvState* state = lilv_state_new_from_world(world, &urids.mapFeature, node);
            if (!state) continue;
            struct Reading {
                Preset preset;
                const std::vector<std::string>* symbols;
            } reading{{}, &symbols};
            Preset& preset = reading.preset;
            preset.uri = lilv_node_as_uri(node);
            preset.label = lilv_state_get_label(state) ? lilv_state_get_label(state) : "";
            lilv_state_emit_port_values(
                state,
                [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
                    auto* r = static_cast<Reading*>(user);
                    for (size_t i = 0; i < r->symbols->size() && size == sizeof(float); ++i)
                        if ((*r->symbols)[i] == symbol) std::memcpy(&r->preset.values[i], value, size);
                },
                &reading);
            lilv_state_free(state);
            out.push_back(preset);
        }
        lilv_nodes_free(related);
        lilv_node_free(presetClass);
        return out;
    }

    support::TempFolder folder{"brisklet-lv2-"};
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;  // null when the bundle was not found
    Urids urids;
    std::vector<std::string> symbols;  // of the control ports, in index order
};

// One instance with its port buffers. Ports are connected by connectAll(); a test may leave some
// out, or connect them late.
class Instance {
public:
    static constexpr uint32_t kEventBytes = 65536;

    Instance(World& world, double rate, int32_t blockLength = 512) : world(world) {
        Urids& u = world.urids;
        options[0] = {LV2_OPTIONS_INSTANCE, 0, u.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                      u.map(LV2_ATOM__Int), &this->blockLength};
        this->blockLength = blockLength;
        const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, nullptr};
        instance = lilv_plugin_instantiate(world.plugin, rate, features);
        lv2_atom_forge_init(&forge, &u.mapFeature);
        chunkType = u.map(LV2_ATOM__Chunk);
        midiType = u.map(LV2_MIDI__MidiEvent);
        resetEvents();
        for (uint32_t i = 0; i < kParamPortCount; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(world.plugin, i);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(world.plugin, port, &def, &min, &max);
            controls[i] = def ? lilv_node_as_float(def) : 0;
            lilv_node_free(def), lilv_node_free(min), lilv_node_free(max);
        }
    }
    ~Instance() {
        if (instance) {
            if (active) lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ok() const { return instance != nullptr; }

    void connectControls() {
        for (uint32_t i = 0; i < kParamPortCount; ++i) lilv_instance_connect_port(instance, i, &controls[i]);
    }
    void connectAudio(uint32_t frames) {
        left.assign(frames, 0.0f), right.assign(frames, 0.0f);
        lilv_instance_connect_port(instance, kLeftPort, left.data());
        lilv_instance_connect_port(instance, kRightPort, right.data());
    }
    void connectEvents() {
        lilv_instance_connect_port(instance, kEventsPort, events.data());
        lilv_instance_connect_port(instance, kNotifyPort, notify.data());
    }
    void connectAll(uint32_t maxFrames) {
        connectControls();
        connectAudio(maxFrames);
        connectEvents();
    }
    void activate() {
        lilv_instance_activate(instance);
        active = true;
    }

    // What the next run's events port carries, in frame order.
    void midi(uint32_t frame, uint8_t status, uint8_t d1, uint8_t d2) {
        const uint8_t bytes[3] = {status, d1, d2};
        lv2_atom_forge_frame_time(&forge, frame);
        const uint32_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
        lv2_atom_forge_atom(&forge, size, midiType);
        lv2_atom_forge_write(&forge, bytes, size);
    }
    // A rolling (speed 1) or stopped transport at bpm. With beat >= 0 the position is given as
    // time:beat, otherwise as time:bar and time:barBeat.
    void position(uint32_t frame, float bpm, float speed, double beat, int64_t bar = 0, float barBeat = 0) {
        Urids& u = world.urids;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, frame);
        lv2_atom_forge_object(&forge, &object, 0, u.map(LV2_TIME__Position));
        lv2_atom_forge_key(&forge, u.map(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&forge, bpm);
        lv2_atom_forge_key(&forge, u.map(LV2_TIME__speed));
        lv2_atom_forge_float(&forge, speed);
        if (beat >= 0) {
            lv2_atom_forge_key(&forge, u.map(LV2_TIME__beat));
            lv2_atom_forge_double(&forge, beat);
        } else {
            lv2_atom_forge_key(&forge, u.map(LV2_TIME__bar));
            lv2_atom_forge_long(&forge, bar);
            lv2_atom_forge_key(&forge, u.map(LV2_TIME__barBeat));
            lv2_atom_forge_float(&forge, barBeat);
        }
        lv2_atom_forge_pop(&forge, &object);
    }

    // Runs frames, then readies an empty events port for the next run.
    void run(uint32_t frames) {
        closeEvents();
        lilv_instance_run(instance, frames);
        resetEvents();
    }
    // The host's work before a run: ends the events port's sequence and readies the notify port.
    void closeEvents() {
        lv2_atom_forge_pop(&forge, &sequence);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        out->atom.size = static_cast<uint32_t>(notify.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
        out->atom.type = chunkType;
    }
    // After a run: an empty sequence for the next run's events.
    void resetEvents() {
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(events.data()), kEventBytes);
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    }

    struct Change {
        int index;
        float value;
    };
    // The ParameterChange objects the last run wrote to the notify port.
    std::vector<Change> notifications() {
        Urids& u = world.urids;
        std::vector<Change> out;
        const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notify.data());
        if (seq->atom.type != u.map(LV2_ATOM__Sequence)) return out;
        LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (ev->body.type != u.map(LV2_ATOM__Object) || object->body.otype != u.map(kParameterChangeUri)) continue;
            const LV2_Atom *index = nullptr, *value = nullptr;
            lv2_atom_object_get(object, u.map(kParameterIndexUri), &index, u.map(kParameterValueUri), &value, 0);
            if (index && value && index->type == u.map(LV2_ATOM__Int) && value->type == u.map(LV2_ATOM__Float))
                out.push_back({reinterpret_cast<const LV2_Atom_Int*>(index)->body,
                               reinterpret_cast<const LV2_Atom_Float*>(value)->body});
        }
        return out;
    }

    // The state as a host keeps it in a project: saved through lilv, written out as Turtle.
    std::string saveToTurtle() {
        LilvState* state = lilv_state_new_from_instance(
            world.plugin, instance, &world.urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
            [](const char*, void* user, uint32_t* size, uint32_t* type) -> const void* {
                auto* self = static_cast<Instance*>(user);
                *size = sizeof(float), *type = self->world.urids.map(LV2_ATOM__Float);
                return &self->controls[0];  // port values are not what these tests look at
            },
            this, 0, nullptr);
        char* text = lilv_state_to_string(world.world, &world.urids.mapFeature, &world.urids.unmapFeature, state,
                                          "urn:brisklet-test:state", nullptr);
        std::string out = text ? text : "";
        lilv_free(text);
        lilv_state_free(state);
        return out;
    }
    // Reads the Turtle back and restores it into this instance; false when lilv cannot read it.
    bool restoreFromTurtle(const std::string& text) {
        LilvState* state = lilv_state_new_from_string(world.world, &world.urids.mapFeature, text.c_str());
        if (!state) return false;
        lilv_state_restore(state, instance, nullptr, nullptr, 0, nullptr);
        lilv_state_free(state);
        return true;
    }

    // The plug-in's state interface, for handing it blobs of our own.
    const LV2_State_Interface* stateInterface() const {
        return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    }

    World& world;
    LilvInstance* instance = nullptr;
    float controls[kParamPortCount] = {};
    std::vector<float> left, right;

private:

    std::vector<uint64_t> events = std::vector<uint64_t>(kEventBytes / 8);  // 8-byte aligned atoms
    std::vector<uint64_t> notify = std::vector<uint64_t>(8192 / 8);
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequence;
    LV2_URID chunkType = 0, midiType = 0;
    int32_t blockLength = 512;
    LV2_Options_Option options[2] = {};
    LV2_Feature mapFeature{LV2_URID__map, &world.urids.mapFeature};
    LV2_Feature unmapFeature{LV2_URID__unmap, &world.urids.unmapFeature};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    bool active = false;
};

}  // namespace lv2host
