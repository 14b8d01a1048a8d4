/*
 * Turns the host's calls through the function pointers of an AEffect record into calls on the C++
 * object behind it, and the object's requests into calls of the host's callback. The AudioEffect
 * constructor fills the record and stores the object's address there; the free functions read it
 * back. Opcodes pass through AudioEffectX's dispatcher, which hands those it does not know to
 * AudioEffect's. Closing has two steps, because effClose can arrive while another dispatcher call
 * is still inside the object: closeInstance marks it closed, and the last Entry to leave deletes
 * it.
 */
#include "host/vst2/audioeffect.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The dispatcher's pointer-sized value as the 32-bit number an operation takes. A value beyond
// 32 bits (stray upper bits from a 64-bit host) becomes -1, which those operations refuse or
// ignore, rather than whatever number its lower half happens to hold.
VstInt32 int32Value(VstIntPtr value) { return std::in_range<VstInt32>(value) ? static_cast<VstInt32>(value) : -1; }

// The constructor stored an AudioEffect pointer in object, so the void pointer must be cast back
// to exactly that type, not to a derived class.
AudioEffect* objectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

// The host's single door for opcodes. The instance may be gone once this returns from effClose, so
// nothing may use it after the Entry has left.
VstIntPtr VSTCALL dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
    AudioEffect* effect = objectOf(e);
    if (!effect || effect->isClosed()) return 0;
    // Made before the effClose test so that the closing call counts too. If effClose arrives
    // inside a running effEditIdle, the count goes from 1 to 2; the close leaves with 1 remaining
    // and deletes nothing, and the idle call then leaves as the last and deletes the instance.
    const AudioEffect::Entry entry(effect);
    if (opcode == effClose) {
        // closeInstance passes effClose to the dispatcher itself, so this path must not go on to
        // the call below.
        effect->closeInstance(index, value, ptr, opt);
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

// The audio and parameter functions take no Entry, so they do not hold the instance alive: the
// host must have finished them before it closes the instance.
void VSTCALL processEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    if (AudioEffect* effect = objectOf(e)) effect->process(inputs, outputs, frames);
}

void VSTCALL processReplacingEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    if (AudioEffect* effect = objectOf(e)) effect->processReplacing(inputs, outputs, frames);
}

void VSTCALL setParameterEffect(AEffect* e, VstInt32 index, float value) {
    if (AudioEffect* effect = objectOf(e)) effect->setParameter(index, value);
}

float VSTCALL getParameterEffect(AEffect* e, VstInt32 index) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
AEffEditor::AEffEditor(AudioEffect* effect) : effect(effect) {}

// Clears the host's pointer, so that a host that ignores the answer does not read an old
// rectangle.
bool AEffEditor::getRect(ERect** rect) {
    if (rect) *rect = nullptr;
    return false;
}
// Remembers the window yet answers false, so effEditOpen gives 0 unless a derived editor answers
// otherwise.
bool AEffEditor::open(void* window) {
    systemWindow = window;
    return false;
}
void AEffEditor::close() { systemWindow = nullptr; }
// False means the key was not used; the dispatcher passes it to the host as 0.
bool AEffEditor::onKeyDown(VstInt32, VstInt32, VstInt32) { return false; }
bool AEffEditor::onKeyUp(VstInt32, VstInt32, VstInt32) { return false; }
bool AEffEditor::setKnobMode(VstInt32) { return false; }
bool AEffEditor::renderToPng(const char*) { return false; }

// ---------------------------------------------------------------------------------------------
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processEffect;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
}

// The instance owns the editor given to setEditor; deleting a null one does nothing.
AudioEffect::~AudioEffect() { delete editor; }

// A null effect is allowed and counts nothing; the destructor makes the same test.
AudioEffect::Entry::Entry(AudioEffect* effect) : effect(effect) {
    if (effect) effect->entries.fetch_add(1, std::memory_order_acq_rel);
}

AudioEffect::Entry::~Entry() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last entry.
    // isClosed is asked only then: with others still inside, one of them could already have
    // deleted the instance. The delete also means that an instance closed this way must have been
    // created with new.
    if (effect && effect->entries.fetch_sub(1, std::memory_order_acq_rel) == 1 && effect->isClosed()) delete effect;
}

// The order matters: the plug-in handles effClose first, while callHost still reaches the host,
// then the editor closes, and the closed mark comes last. A second call does nothing. Memory is
// left to the Entry that the caller holds.
void AudioEffect::closeInstance(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (isClosed()) return;
    dispatcher(effClose, index, value, ptr, opt);
    // A drag running in the editor's frame ends at its next look at the pointer; the frame is
    // freed with the instance.
    if (editor) editor->close();
    closed.store(true, std::memory_order_release);
}

// Keeps the pointer and the flag in step, since hosts go by effFlagsHasEditor when deciding
// whether to offer an editor. Null takes both away.
void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

// The value is set before the host hears of it, so a host that reads the parameter back during the
// callback gets the new one. The value travels in opt; the integer argument stays 0.
void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// With no callback or a closed instance the answer is 0, which the callers read as "no" or as a
// null pointer.
VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const {
    if (!audioMaster || isClosed()) return 0;  // a closed instance's host has forgotten it
    // The callback's type wants a mutable record; the cast lets const methods ask the host as
    // well.
    return audioMaster(const_cast<AEffect*>(&cEffect), opcode, index, value, ptr, opt);
}

// Capacity counts the terminator, which is written whenever there is room for a byte. With
// capacity 8, "Frequency" stops at length 7 and becomes "Frequen". A null text gives an empty
// string.
void AudioEffect::copyText(char* destination, const char* text, size_t capacity) {
    if (!destination || capacity == 0) return;
    size_t length = 0;
    if (text)
        while (length + 1 < capacity && text[length]) ++length;
    if (length) std::memcpy(destination, text, length);
    destination[length] = 0;
}

// Six decimals: 0.5 prints as "0.500000", and a maxLength of 8 cuts it to "0.50000". The buffer
// holds the longest float, a sign, 39 digits, the point and 6 decimals. A maxLength of zero or
// less leaves text untouched.
void AudioEffect::float2string(float value, char* text, VstInt32 maxLength) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    copyText(text, buffer, maxLength > 0 ? static_cast<size_t>(maxLength) : 0);
}

// What ptr, value and opt mean depends on the opcode. The text opcodes answer 0 even when they
// have written a text, so the host has to look at its buffer.
VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 0;
        case effSetProgram:
            setProgram(int32Value(value));  // the plug-in checks the range
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (text) setProgramName(text);
            return 0;
        case effGetProgramName:
            if (text) getProgramName(text);
            return 0;
        case effGetParamLabel:
            if (text) getParameterLabel(index, text);
            return 0;
        case effGetParamDisplay:
            if (text) getParameterDisplay(index, text);
            return 0;
        case effGetParamName:
            if (text) getParameterName(index, text);
            return 0;
        // The rate comes in opt, the only floating-point argument; the block size below comes in
        // value.
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(int32Value(value)); return 0;
        case effMainsChanged:
            if (value) resume();
            else suspend();
            return 0;
        case effEditGetRect:
            if (editor) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
            // Without an editor the host's pointer is still cleared, as AEffEditor::getRect does.
            if (ptr) *static_cast<ERect**>(ptr) = nullptr;
            return 0;
        case effEditOpen: return editor && editor->open(ptr) ? 1 : 0;
        case effEditClose:
            if (editor) editor->close();
            return 0;
        case effEditIdle:
            if (editor) editor->idle();
            return 0;
        // Here ptr is the place for the address of the data. A nonzero index means the current
        // program alone, zero the whole bank; effSetChunk uses index the same way.
        case effGetChunk: return getChunk(static_cast<void**>(ptr), index != 0);
        // value is the byte count. One beyond 32 bits arrives as -1, so setChunk must refuse
        // negative sizes.
        case effSetChunk: return setChunk(ptr, int32Value(value), index != 0);
        default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
namespace {
// A key opcode's virtual key or modifier bits as a key code; false when the host's value is
// not a whole number a key code can hold (NaN, infinity, beyond 32 bits).
bool keyCode(VstIntPtr value, VstInt32& code) {
    // Narrow, then compare at full width: 4294967309 (2^32 + 13) narrows to 13, differs from the
    // original and is refused instead of passing for VKEY_RIGHT.
    code = static_cast<VstInt32>(value);
    return code == value;
}
bool keyCode(float value, VstInt32& code) {
    // -2^31 is a float; 2^31 is the first value above the range.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return false;
    // Comes after the range test because converting a float outside the range is undefined. NaN
    // fails both comparisons, so the negated test catches it.
    code = static_cast<VstInt32>(value);
    return true;
}
}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

// A plug-in without the synth flag answers unknown, not effect, unless it overrides this.
VstPlugCategory AudioEffectX::getPlugCategory() {
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::wantEvents(VstInt32 filter) { return callHost(audioMasterWantMidi, 0, filter) != 0; }

// The host returns the address as an integer and keeps ownership of the record. Null when there is
// no host, the instance is closed or the host has nothing to give.
VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

// beginEdit and endEdit bracket one gesture on a parameter, with the setParameterAutomated calls
// in between, so each begin needs its end.
bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        // ptr goes on as it came, null included, so processEvents must test it.
        case effProcessEvents: return processEvents(static_cast<VstEvents*>(ptr));
        case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter: return text && string2parameter(index, text) ? 1 : 0;
        case effGetNumProgramCategories: return getNumCategories();
        case effGetProgramNameIndexed:
            // The order changes here: the host sends the program in index and the category in
            // value, while the method takes the category first.
            return text && getProgramNameIndexed(int32Value(value), index, text) ? 1 : 0;
        case effCopyProgram: return copyProgram(index) ? 1 : 0;
        case effGetInputProperties:
            return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetOutputProperties:
            return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
        case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
        case effGetProductString: return text && getProductString(text) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
        // Passed on unreduced, not as 0 or 1, because canDo may also answer -1 for a definite no.
        case effCanDo: return text ? canDo(text) : 0;
        case effGetTailSize: return getGetTailSize();
        case effGetVstVersion: return getVstVersion();
        case effEditKeyDown:
        case effEditKeyUp: {
            VstInt32 virtualKey, modifiers;
            // index is the character, value the virtual key and opt the modifier bits. The tests
            // run left to right, so past this line both numbers have been written; a key that
            // cannot be read is answered as unused.
            if (!editor || !keyCode(value, virtualKey) || !keyCode(opt, modifiers)) return 0;
            const bool down = opcode == effEditKeyDown;
            return (down ? editor->onKeyDown(index, virtualKey, modifiers) : editor->onKeyUp(index, virtualKey, modifiers))
                       ? 1
                       : 0;
        }
        case effSetEditKnobMode:
            return editor && editor->setKnobMode(int32Value(value)) ? 1 : 0;
        case effGetMidiProgramName: return getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
        case effGetCurrentMidiProgram: return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
        case effGetMidiProgramCategory:
            return getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
        case effHasMidiProgramsChanged: return hasMidiProgramsChanged(index) ? 1 : 0;
        case effGetMidiKeyName: return getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
        case effStartProcess: return startProcess();
        case effStopProcess: return stopProcess();
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
