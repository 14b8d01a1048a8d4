// The module's entry points and its class factory: one class, the Brisklet instrument.
#include <cstring>
#include <string>

#include "vst3/Plugin.h"
#include "vst3/Texts.h"

namespace brisklet_vst3 {

namespace {

constexpr const char* kVendor = "Tolvix";
constexpr const char* kName = "Brisklet";
constexpr const char* kSubCategories = "Instrument|Synth";
constexpr const char* kVersion = BRISKLET_VST3_VERSION;
constexpr const char* kSdkVersion = "VST 3.7.0";

// Clears the whole array before copying at most N - 1 characters, so the last byte stays zero and
// a text that is too long is cut instead of left without an end. N comes from the array itself:
// "Synth" copied into a char[4] becomes "Syn".
template <size_t N>
void copy(char (&out)[N], const char* text) {
    std::memset(out, 0, N);
    std::strncpy(out, text, N - 1);
}

class Factory final : public IPluginFactory3 {
public:
    tresult VST3CALL queryInterface(const TUID iid, void** object) override {
        if (object == nullptr) return kInvalidArgument;
        // The four interfaces form one chain of single inheritance, so one pointer serves for each
        // of them. No reference is added, because addRef and release do not count here.
        if (FUnknown::iid.is(iid) || IPluginFactory::iid.is(iid) || IPluginFactory2::iid.is(iid) ||
            IPluginFactory3::iid.is(iid)) {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module.
    uint32 VST3CALL addRef() override { return 1; }
    uint32 VST3CALL release() override { return 1; }

    tresult VST3CALL getFactoryInfo(PFactoryInfo* info) override {
        if (info == nullptr) return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        copy(info->vendor, kVendor);
        // Tells the host that the class can also be described with 16-bit texts, through
        // getClassInfoUnicode.
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 VST3CALL countClasses() override { return 1; }

    tresult VST3CALL getClassInfo(int32 index, PClassInfo* info) override {
        if (index != 0 || info == nullptr) return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        // The same id that createInstance compares with; a host creates the instrument with the
        // bytes it reads here.
        std::memcpy(info->cid, kPluginClassId.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        copy(info->category, kVstAudioEffectClass);
        copy(info->name, kName);
        return kResultOk;
    }

    tresult VST3CALL getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index != 0 || info == nullptr) return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, kPluginClassId.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        copy(info->category, kVstAudioEffectClass);
        copy(info->name, kName);
        copy(info->subCategories, kSubCategories);
        copy(info->vendor, kVendor);
        copy(info->version, kVersion);
        copy(info->sdkVersion, kSdkVersion);
        return kResultOk;
    }

    tresult VST3CALL getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        if (index != 0 || info == nullptr) return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, kPluginClassId.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        copy(info->category, kVstAudioEffectClass);
        // Name, vendor and the two versions are 16-bit fields in this structure and go through
        // toChar16; the category texts are still plain char arrays and go through copy.
        toChar16(kName, info->name, 64);
        copy(info->subCategories, kSubCategories);
        toChar16(kVendor, info->vendor, 64);
        toChar16(kVersion, info->version, 64);
        toChar16(kSdkVersion, info->sdkVersion, 64);
        return kResultOk;
    }

    tresult VST3CALL createInstance(FIDString cid, FIDString iid, void** object) override {
        if (object == nullptr) return kInvalidArgument;
        *object = nullptr;
        // The result was set to null first, so a wrong class id or a missing interface id leaves
        // the caller with a null pointer.
        if (!kPluginClassId.is(cid) || iid == nullptr) return kNoInterface;
        Plugin* plugin = new Plugin();
        // A successful query adds the caller's reference before the creating one is released. A
        // failed query adds none, so the release destroys the new object, and the caller gets the
        // error and null.
        const tresult result = plugin->queryInterface(iid, object);
        plugin->release();  // the interface asked for holds the one reference left
        return result;
    }

    tresult VST3CALL setHostContext(FUnknown*) override { return kResultOk; }
};

// One static object, never deleted through its interface; GetPluginFactory hands out its address
// at every call.
Factory factory;

}  // namespace

}  // namespace brisklet_vst3

#if defined(_WIN32)
#define BRISKLET_EXPORT
// The module entry and exit calls have nothing to set up or take down, as the factory is a static
// object.
extern "C" bool VST3CALL InitDll() { return true; }
extern "C" bool VST3CALL ExitDll() { return true; }
#else
#define BRISKLET_EXPORT __attribute__((visibility("default")))
extern "C" BRISKLET_EXPORT bool ModuleEntry(void*) { return true; }
extern "C" BRISKLET_EXPORT bool ModuleExit() { return true; }
#endif

extern "C" BRISKLET_EXPORT vst3::IPluginFactory* VST3CALL GetPluginFactory() { return &brisklet_vst3::factory; }
