// Brisklet.clap's one exported symbol, clap_entry, and the two factories it hands out: the plug-in
// factory (one plug-in) and the preset-discovery factory (one provider: the factory programs
// inside the plug-in, loaded through its preset-load extension by their program numbers).
#include <atomic>
#include <cstring>
#include <string>

#include "clap/Plugin.h"
#include "framework/Program.h"
#include "host/clap/clap.h"

namespace clapbinding {

namespace {

constexpr char kProviderId[] = "com.tolvix.brisklet.factory-programs";
constexpr char kVendor[] = "Tolvix";

std::atomic<int> initCount{0};  // init calls not yet undone by deinit

// The null pointer ends the list, as no count goes with it.
const char* const features[] = {"instrument", "synthesizer", "stereo", nullptr};

// ---- Plug-in factory -------------------------------------------------------------------------

uint32_t CLAP_ABI pluginCount(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* CLAP_ABI pluginDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index == 0 ? &descriptor() : nullptr;
}

const clap_plugin_t* CLAP_ABI createPlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    // The id is compared only after the null test. Between the last deinit and the next init no
    // instance is made, even through a factory pointer the host kept.
    if (initCount.load() <= 0 || id == nullptr || std::strcmp(id, kPluginId) != 0) return nullptr;
    return Plugin::create(host);
}

const clap_plugin_factory_t pluginFactory = {pluginCount, pluginDescriptor, createPlugin};

// ---- Preset discovery ------------------------------------------------------------------------

const clap_preset_discovery_provider_descriptor_t providerDescriptor = {kClapVersion, kProviderId,
                                                                         "Brisklet factory programs", kVendor};

bool CLAP_ABI providerInit(const clap_preset_discovery_provider_t* provider) {
    // createProvider() put the host's indexer into provider_data, so the provider needs no state
    // of its own.
    const auto* indexer = static_cast<const clap_preset_discovery_indexer_t*>(provider->provider_data);
    if (indexer->declare_location == nullptr) return false;
    // The programs live inside the plug-in, so the location is of the plug-in kind and its path is
    // null. providerMetadata() accepts only this same kind.
    const clap_preset_discovery_location_t location = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Brisklet",
                                                       CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer->declare_location(indexer, &location);
}

void CLAP_ABI providerDestroy(const clap_preset_discovery_provider_t* provider) {
    // Pairs with the new in createProvider(): the host owns the provider from there until this
    // call.
    delete const_cast<clap_preset_discovery_provider_t*>(provider);
}

bool CLAP_ABI providerMetadata(const clap_preset_discovery_provider_t*, uint32_t kind, const char*,
                               const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || receiver == nullptr || receiver->begin_preset == nullptr)
        return false;
    const clap_universal_plugin_id_t plugin = {"clap", kPluginId};
    // The list ends at the first program whose resourceId is 0, or at kFactoryPresetCount if none
    // has it, so programs after such a gap are not listed.
    for (int k = 0; k < kFactoryPresetCount && factoryPrograms[k].resourceId != 0; ++k) {
        // The load key is the program number in decimal: program 12 gets "12", which
        // Plugin::loadPreset() turns back into 12 with strtol. Changing the form here means
        // changing it there too.
        const std::string key = std::to_string(k);
        // A false from begin_preset means the receiver wants no more presets. That is no failure
        // of the provider, so the answer is still true.
        if (!receiver->begin_preset(receiver, factoryPrograms[k].name, key.c_str())) return true;
        // These calls describe the preset begun last, so they must follow begin_preset. Each is
        // optional and left out when the receiver lacks it.
        if (receiver->add_plugin_id) receiver->add_plugin_id(receiver, &plugin);
        if (receiver->set_flags) receiver->set_flags(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        if (receiver->add_creator) receiver->add_creator(receiver, kVendor);
    }
    return true;
}

const void* CLAP_ABI providerExtension(const clap_preset_discovery_provider_t*, const char*) { return nullptr; }

uint32_t CLAP_ABI providerCount(const clap_preset_discovery_factory_t*) { return 1; }

const clap_preset_discovery_provider_descriptor_t* CLAP_ABI providerDescriptorAt(
    const clap_preset_discovery_factory_t*, uint32_t index) {
    return index == 0 ? &providerDescriptor : nullptr;
}

const clap_preset_discovery_provider_t* CLAP_ABI createProvider(const clap_preset_discovery_factory_t*,
                                                                 const clap_preset_discovery_indexer_t* indexer,
                                                                 const char* id) {
    if (initCount.load() <= 0 || indexer == nullptr || id == nullptr || std::strcmp(id, kProviderId) != 0)
        return nullptr;
    // provider_data is a plain void pointer, hence the const_cast; providerInit() casts it back to
    // const before use. The members are filled by position, so their order must stay that of the
    // CLAP struct.
    return new clap_preset_discovery_provider_t{&providerDescriptor, const_cast<clap_preset_discovery_indexer_t*>(indexer),
                                                providerInit,        providerDestroy,
                                                providerMetadata,    providerExtension};
}

const clap_preset_discovery_factory_t presetFactory = {providerCount, providerDescriptorAt, createProvider};

// ---- Entry -----------------------------------------------------------------------------------

bool CLAP_ABI entryInit(const char*) {
    // Inits are counted rather than flagged, so that one user's deinit does not shut the factories
    // for another user of the same library.
    ++initCount;
    return true;
}

void CLAP_ABI entryDeinit() {
    int count = initCount.load();
    // A failed exchange reloads count, so the test runs again on the fresh value. When two threads
    // both see 2, one makes it 1 and the other retries from 1 to 0. A deinit too many finds 0 and
    // leaves it, where a plain decrement would reach -1 and swallow the next init.
    while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
    }
}

const void* CLAP_ABI entryFactory(const char* id) {
    if (initCount.load() <= 0 || id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &pluginFactory;
    // The compat id gets the same table, so hosts that ask by either name find the presets.
    if (std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return &presetFactory;
    return nullptr;
}

}  // namespace

const clap_plugin_descriptor_t& descriptor() {
    // One static object, whose address matters as much as its content: pluginRecord() stores it in
    // each record and Plugin::of() compares against it to recognise its own. Returning a copy
    // would make every record look foreign.
    static const clap_plugin_descriptor_t d = {kClapVersion,
                                               kPluginId,
                                               "Brisklet",
                                               kVendor,
                                               "",
                                               "",
                                               "",
                                               BRISKLET_VERSION,
                                               "Eight-voice polyphonic subtractive synthesizer",
                                               features};
    return d;
}

}  // namespace clapbinding

// Exported by the version script on Linux, by Brisklet.def on Windows.
#if defined(_WIN32)
#define CLAP_ENTRY_VISIBLE
#else
#define CLAP_ENTRY_VISIBLE __attribute__((visibility("default")))
#endif

// Without braces after it, extern "C" also gives the const object external linkage; an ordinary
// const at namespace scope would stay private to this translation unit and could not be exported.
extern "C" CLAP_ENTRY_VISIBLE const clap_plugin_entry_t clap_entry = {
    kClapVersion, clapbinding::entryInit, clapbinding::entryDeinit, clapbinding::entryFactory};
