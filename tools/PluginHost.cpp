/*
 * Loads a plug-in library, creates one instance and serves as its host in both directions:
 * dispatch carries calls to the plug-in, and the static callback answers the calls coming back.
 * The callback finds its PluginHost through the effect's user field, or through hostBeingLoaded
 * while the entry point runs. Both sides share one time record, which setTransport and setTimeInfo
 * fill, advanceTransport moves on and the plug-in reads. After load, resume comes before
 * processing; the destructor undoes everything in reverse.
 */
#include "tools/PluginHost.h"

#include <cmath>
#include <cstring>

namespace {

constexpr VstIntPtr kHostVersion = 2400;

// The host being created: a plug-in may call back from inside its entry point, before the host
// has had a chance to store itself in the AEffect's user field.
thread_local PluginHost* hostBeingLoaded = nullptr;

// The buffer must hold size bytes: strncpy fills the unused part with zeros, and it writes no
// terminator when the text is too long, hence the last line. With size 64, at most 63 characters
// survive.
void copyText(void* ptr, const char* text, size_t size) {
    if (ptr == nullptr) return;
    std::strncpy(static_cast<char*>(ptr), text, size - 1);
    static_cast<char*>(ptr)[size - 1] = '\0';
}

// Matches whole strings, case included; anything not listed gets 0 from the callback.
bool hostCanDo(const char* text) {
    static const char* const yes[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "supplyIdle",
                                      "startStopProcess"};
    if (text == nullptr) return false;
    for (const char* s : yes)
        if (std::strcmp(text, s) == 0) return true;
    return false;
}

}  // namespace

std::unique_ptr<PluginHost> PluginHost::load(const std::string& path, std::string& error) {
    std::unique_ptr<PluginHost> host(new PluginHost);
    if (!host->library.open(path)) {
        error = "cannot load plug-in '" + path + "': " + host->library.error();
        return nullptr;
    }
    PluginEntry entry = host->library.entry("VSTPluginMain");
    if (entry == nullptr) entry = host->library.entry("main");
    if (entry == nullptr) {
        error = "'" + path + "' is not a VST 2 plug-in: it exports neither VSTPluginMain nor main";
        return nullptr;
    }
    // Set before the entry point runs, so a plug-in that asks for time or sample rate while being
    // created gets usable values.
    host->setTransport(44100, 120, false);

    hostBeingLoaded = host.get();
    AEffect* effect = entry(&PluginHost::callback);
    hostBeingLoaded = nullptr;

    if (effect == nullptr) {
        error = "plug-in '" + path + "' refused to create an instance";
        return nullptr;  // the destructor unloads the library
    }
    // aeffect is still null here, so on a mismatch the destructor sends nothing through this
    // record and just unloads the library.
    if (effect->magic != kEffectMagic) {
        error = "plug-in '" + path + "' returned a record without the VST 2 magic number";
        return nullptr;
    }
    // hostBeingLoaded is already cleared, so this must precede effOpen; otherwise callbacks made
    // during opening would find no host.
    effect->user = host.get();
    host->aeffect = effect;
    host->dispatch(effOpen);
    return host;
}

PluginHost::~PluginHost() {
    if (aeffect != nullptr) {
        suspend();
        // The dispatcher's code lives in the library, so this comes before unloading. The record
        // may be gone afterwards, which is why the pointer is cleared.
        dispatch(effClose);  // the plug-in deletes itself
        aeffect = nullptr;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the library stays mapped, so a leak report can name its code.
    library.close();
#endif
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const {
    if (aeffect == nullptr || aeffect->dispatcher == nullptr) return 0;
    return aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
}

void PluginHost::resume(double sampleRate, int frames) {
    // Keeps the current tempo, play state and song position; only the rate changes. Rate and block
    // size are stored before the dispatches, so a plug-in that queries them from inside one sees
    // the new values, and both are sent before processing is switched on.
    setTransport(sampleRate, time.tempo, (time.flags & kVstTransportPlaying) != 0);
    blockSize = frames;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, frames);
    dispatch(effMainsChanged, 0, 1);
    resumed = true;
}

void PluginHost::suspend() {
    if (!resumed) return;
    dispatch(effMainsChanged, 0, 0);
    resumed = false;
}

// Leaves the position alone and rebuilds the flags from nothing. The fixed 4/4 here is what
// advanceTransport relies on for its bars.
void PluginHost::setTransport(double sampleRate, double tempo, bool playing) {
    time.sampleRate = sampleRate;
    time.tempo = tempo;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = (playing ? kVstTransportPlaying : 0) | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                 kVstTimeSigValid | kVstNanosValid;
}

void PluginHost::setTimeInfo(const VstTimeInfo* info) {
    // Null only stops the time answer: the old record stays and still supplies the sample rate. A
    // later call with a record is what turns the answer on again.
    answersTime = info != nullptr;
    if (info) time = *info;
}

void PluginHost::advanceTransport(int frames) {
    // A rate of zero or less cannot turn frames into time, so the position stays put.
    if (time.sampleRate <= 0) return;
    const double seconds = frames / time.sampleRate;
    time.samplePos += frames;
    time.nanoSeconds = time.samplePos / time.sampleRate * 1e9;
    // Added up step by step, so a tempo change affects only later frames. At 44100 Hz and 120 BPM,
    // 22050 frames are 0.5 s and add 1 quarter note.
    time.ppqPos += seconds * time.tempo / 60.0;
    // Bars are four quarter notes long: position 9.5 gives a bar start of 8.
    time.barStartPos = std::floor(time.ppqPos / 4.0) * 4.0;
}

void PluginHost::rewindTransport() {
    time.samplePos = 0;
    time.ppqPos = 0;
    time.nanoSeconds = 0;
    time.barStartPos = 0;
}

VstIntPtr VSTCALL PluginHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt) {
    // Can still be null, for example on a call without an effect outside loading, so each case
    // that uses host checks it.
    PluginHost* host =
        (effect != nullptr && effect->user != nullptr) ? static_cast<PluginHost*>(effect->user) : hostBeingLoaded;
    switch (opcode) {
        case audioMasterVersion: return kHostVersion;
        case audioMasterCurrentId: return effect != nullptr ? effect->uniqueID : 0;
        case audioMasterWantMidi: return 1;
        // Hands out the address of the live record, not a copy: later transport changes show
        // through it, and it lasts as long as the host.
        case audioMasterGetTime: return host && host->answersTime ? reinterpret_cast<VstIntPtr>(&host->time) : 0;
        case audioMasterGetSampleRate: {
            // Whole hertz; a rate that is no number of hertz at all answers 0, as "unknown".
            const double rate = host ? host->time.sampleRate : 0;
            // The limits keep the cast in range, and not-a-number fails both comparisons. A rate
            // of 44100.5 answers 44100.
            return rate >= 1 && rate <= 1e7 ? static_cast<VstIntPtr>(rate) : 0;
        }
        case audioMasterGetBlockSize: return host ? host->blockSize : 0;
        case audioMasterGetVendorString: copyText(ptr, "Tolvix", 64); return 1;
        case audioMasterGetProductString: copyText(ptr, "brisklet", 64); return 1;
        case audioMasterGetVendorVersion: return 1000;
        case audioMasterCanDo: return hostCanDo(static_cast<const char*>(ptr)) ? 1 : 0;
        case audioMasterAutomate:
            if (host && host->onAutomate) host->onAutomate(index, opt);
            return 1;
        case audioMasterBeginEdit:
            if (host && host->onBeginEdit) host->onBeginEdit(index);
            return 1;
        case audioMasterEndEdit:
            if (host && host->onEndEdit) host->onEndEdit(index);
            return 1;
        case audioMasterSizeWindow:
            // index carries the width and value the height; without a handler the answer is 0, so
            // the plug-in learns that nothing was resized.
            return host && host->onSizeWindow && host->onSizeWindow(index, static_cast<int>(value)) ? 1 : 0;
        default: (void)value; return 0;
    }
}
