/*
 * Creates one plug-in through its entry point, carries the binding's requests to it as dispatcher
 * opcodes and answers what it asks back through the host callback. The text, bank and editor calls
 * need the effect pointer that open() sets and close() clears. Renaming and parameter access act
 * on the selected program, so the bank copies select each program in turn. Sample rate, block size
 * and transport time are kept here and go both ways: sent as opcodes, and handed back when the
 * plug-in asks.
 */
#include "binding/Instrument.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace binding {

namespace {

// The instrument whose plug-in is being created: it may call back from inside its entry point,
// before the AEffect's user field points at its instance. Creation is serialised, so one pointer
// serves every thread (and no thread-local storage, which a sanitizer's leak scan trips over once
// a host has unloaded the library).
std::mutex creating;
std::atomic<Instrument*> instrumentBeingCreated{nullptr};

}  // namespace

bool Instrument::open(Entry entry, std::string& error) {
    if (entry == nullptr) {
        error = "no entry point";
        return false;
    }
    {
        // The lock spans the store, the entry call and the reset, so with two instances opening at
        // once a callback from inside the entry point still finds the one being created.
        std::lock_guard<std::mutex> guard(creating);
        instrumentBeingCreated = this;
        effect = entry(&Instrument::callback);
        instrumentBeingCreated = nullptr;
    }
    if (effect == nullptr || effect->magic != kEffectMagic || effect->numParams != kParamCount ||
        effect->numPrograms != kProgramCount || effect->numOutputs != 2) {
        error = "not the Brisklet instrument this binding was made for";
        // Only a matching magic shows that the dispatcher field can be called, so a plug-in
        // refused for its counts is closed, while anything else is just dropped.
        if (effect != nullptr && effect->magic == kEffectMagic) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
        effect = nullptr;
        return false;
    }
    // From here on the callback finds this instance through user. The time info is filled before
    // effOpen, so a plug-in asking for the time while it opens gets a current one.
    effect->user = this;
    publishTransport();
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    dispatch(effSetBlockSize, 0, blockSize);
    return true;
}

Instrument::~Instrument() { close(); }

void Instrument::close() {
    if (effect == nullptr) return;
    setActive(false);
    dispatch(effClose);
    // The plug-in deletes itself on effClose, so the pointer must not outlive the call. Clearing
    // it also makes a second close(), such as the destructor's after an explicit one, return
    // early.
    effect = nullptr;
}

VstIntPtr VSTCALL Instrument::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                       float opt) {
    Instrument* self = effect ? static_cast<Instrument*>(effect->user) : nullptr;
    if (self == nullptr) self = instrumentBeingCreated.load();
    if (self == nullptr) return opcode == audioMasterVersion ? 2400 : 0;
    return self->answer(opcode, index, value, opt);
}

VstIntPtr Instrument::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt) {
    const bool isParam = index >= 0 && index < kParamCount;
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterWantMidi: return 1;
        case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&time);
        case audioMasterGetSampleRate: return static_cast<VstIntPtr>(rate);
        case audioMasterGetBlockSize: return blockSize;
        case audioMasterAutomate:
            if (isParam && listener) listener->parameterAutomated(index, opt);
            return 1;
        case audioMasterBeginEdit:
            if (isParam && listener) listener->beginEdit(index);
            return 1;
        case audioMasterEndEdit:
            if (isParam && listener) listener->endEdit(index);
            return 1;
        case audioMasterSizeWindow:
            // The width arrives in index and the height in value. Without a listener the answer is
            // 0, meaning not resized.
            return listener && listener->sizeWindow(index, static_cast<int>(value)) ? 1 : 0;
        default: return 0;
    }
}

void Instrument::setFormat(double sampleRate, int maxBlock) {
    rate = sampleRate;
    blockSize = maxBlock;
    publishTransport();
    // Before open() the new values are only stored; open() sends them itself.
    if (effect == nullptr) return;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    dispatch(effSetBlockSize, 0, blockSize);
}

void Instrument::setActive(bool on) {
    // Sent only on a change, so repeated resume() or suspend() calls reach the plug-in once.
    if (on != isActive) dispatch(effMainsChanged, 0, on ? 1 : 0);
    isActive = on;
}

// A text the plug-in writes into a buffer of the size a host allots for the opcode, terminated
// here whatever the plug-in wrote.
std::string Instrument::text(VstInt32 opcode, VstInt32 index) {
    char buffer[kParamTextCapacity + kProgramNameCapacity + 1] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[textAnswerCapacity(opcode) - 1] = 0;
    return buffer;
}

std::string Instrument::paramName(int index) { return text(effGetParamName, index); }
std::string Instrument::paramDisplay(int index) { return text(effGetParamDisplay, index); }
std::string Instrument::paramLabel(int index) { return text(effGetParamLabel, index); }

std::string Instrument::programName(int program) {
    char buffer[kProgramNameCapacity + 1] = {};
    dispatch(effGetProgramNameIndexed, program, 0, buffer);
    buffer[kProgramNameCapacity - 1] = 0;
    return buffer;
}

void Instrument::renameProgram(const std::string& name) {
    char buffer[kNameSize] = {};
    // At most 23 bytes go into the zeroed 24, so the terminator survives: a 30-character name
    // keeps its first 23.
    std::memcpy(buffer, name.data(), name.size() < kNameSize - 1 ? name.size() : kNameSize - 1);
    dispatch(effSetProgramName, 0, 0, buffer);
}

void Instrument::beginQuiet() { dispatch(effVendorSpecific, kVendorQuietTrace, 1); }

void Instrument::endQuiet(const char* summary) {
    char text[kVendorQuietTextCapacity] = {};
    if (summary != nullptr) std::strncpy(text, summary, sizeof text - 1);
    dispatch(effVendorSpecific, kVendorQuietTrace, 0, text);
}

void Instrument::readBank(Bank& bank, const char* summary) {
    beginQuiet();
    const int current = program();
    for (int k = 0; k < kProgramCount; ++k) {
        Program& entry = bank.programs[k];
        const std::string name = programName(k);
        std::memset(entry.name, 0, kNameSize);
        std::memcpy(entry.name, name.data(), name.size() < kNameSize - 1 ? name.size() : kNameSize - 1);
        // getParameter takes no program number and reads the selected one, hence the switch before
        // the values are read.
        setProgram(k);
        for (int i = 0; i < kParamCount; ++i) entry.values[i] = parameter(i);
    }
    // The program that was selected on entry is restored; a number outside 0..255 becomes 0, so
    // the bank never stores an invalid one.
    const int kept = current >= 0 && current < kProgramCount ? current : 0;
    setProgram(kept);
    bank.current = kept;
    endQuiet(summary);
}

void Instrument::writeBank(const Bank& bank, const char* summary) {
    beginQuiet();
    for (int k = 0; k < kProgramCount; ++k) {
        const Program& entry = bank.programs[k];
        // Selecting comes first because the name and values below land in the current program. The
        // bank's own current program can therefore be selected only after the loop.
        setProgram(k);
        dispatch(effSetProgramName, 0, 0, const_cast<char*>(entry.name));
        for (int i = 0; i < kParamCount; ++i) setParameter(i, entry.values[i]);
    }
    setProgram(bank.current);
    endQuiet(summary);
}

bool Instrument::openEditor(void* parent) { return dispatch(effEditOpen, 0, 0, parent) != 0; }

bool Instrument::editorSize(int& width, int& height) {
    ERect* rect = nullptr;
    // The plug-in answers with a pointer to a rectangle it owns, so nothing is freed here.
    if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

bool Instrument::setEditorScale(float scale) {
    return dispatch(effVendorSpecific, kVendorEditorScale, kVendorEditorScaleValue, nullptr, scale) == 1;
}

}  // namespace binding
