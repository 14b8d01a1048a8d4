// A 64-bit host whose memory lies above 4 GiB: every buffer, text, record and event list it hands
// the DLL, the slot the DLL writes its rectangle's pointer into and the time record it answers
// with are placed there, so a pointer cut to 32 bits anywhere on the way points elsewhere and
// faults or answers wrongly. Each answer is compared with the same call on ordinary memory.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/plugin/PluginFixture.h"

namespace {

constexpr uintptr_t k4GiB = uintptr_t{1} << 32;

// Memory reserved from the top of the address space, handed out in 16-byte pieces, every byte
// 0xCD until written.
class HighMemory {
public:
    explicit HighMemory(size_t size)
        : size(size),
          base(static_cast<char*>(
              VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE))) {
        if (base) std::memset(base, 0xCD, size);
    }
    ~HighMemory() {
        if (base) VirtualFree(base, 0, MEM_RELEASE);
    }
    bool aboveFourGiB() const { return reinterpret_cast<uintptr_t>(base) >= k4GiB; }

    template <typename T>
    T* make(size_t count = 1) {
        const size_t bytes = (sizeof(T) * count + 15) & ~size_t{15};
        if (!base || used + bytes > size) return nullptr;
        T* p = reinterpret_cast<T*>(base + used);
        used += bytes;
        return p;
    }
    char* text(const char* s) {
        char* p = make<char>(std::strlen(s) + 1);
        std::strcpy(p, s);
        return p;
    }

private:
    size_t size;
    char* base;
    size_t used = 0;
};

// The high instance's host: a version whose lower 32 bits are all zero (a host still), and its
// time record in high memory.
VstTimeInfo* highTime = nullptr;
VstIntPtr VSTCALL highHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return static_cast<VstIntPtr>(k4GiB);
        case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(highTime);
        case audioMasterWantMidi: return 1;
        default: return 0;
    }
}

class HighMemoryHost : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_TRUE(high.aboveFourGiB());
        host.recordVolumeAtQuery = false;
        host.setTempo(97);
        highTime = high.make<VstTimeInfo>();
        *highTime = host.time;
        load("VSTPluginMain");
        ordinary = &create();
        AEffect* effect = createRaw(highHostCallback);
        ASSERT_NE(effect, nullptr) << "the host's version was read in full";
        instances.push_back(Instance{effect});
        atHigh = &instances.back();
    }
    void TearDown() override {
        PluginTest::TearDown();
        highTime = nullptr;
    }

    HighMemory high{1 << 20};
    Instance* ordinary = nullptr;  // the same calls on ordinary memory
    Instance* atHigh = nullptr;    // every call on high memory
};

// A record the plug-in fills, laid out in each memory, prepared alike and compared byte for byte.
struct Query {
    const char* what;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    size_t bytes;
    std::function<void(char*)> prepare;  // before the call: the record's input fields, if any
};

TEST_F(HighMemoryHost, EveryRecordAndTextQueryAnswersAsOnOrdinaryMemory) {
    std::vector<Query> queries = {
        {"effect name", effGetEffectName, 0, 0, 32, nullptr},
        {"vendor", effGetVendorString, 0, 0, 64, nullptr},
        {"product", effGetProductString, 0, 0, 64, nullptr},
        {"program name", effGetProgramName, 0, 0, 24, nullptr},
        {"program 5's name", effGetProgramNameIndexed, 5, 0, 24, nullptr},
        {"output 0", effGetOutputProperties, 0, 0, sizeof(VstPinProperties), nullptr},
        {"output 1", effGetOutputProperties, 1, 0, sizeof(VstPinProperties), nullptr},
        {"output 2", effGetOutputProperties, 2, 0, sizeof(VstPinProperties), nullptr},
        {"MIDI program 3", effGetMidiProgramName, 0, 0, sizeof(MidiProgramName),
         [](char* p) { reinterpret_cast<MidiProgramName*>(p)->thisProgramIndex = 3; }},
        {"current MIDI program", effGetCurrentMidiProgram, 0, 0, sizeof(MidiProgramName), nullptr},
        {"MIDI category", effGetMidiProgramCategory, 0, 0, sizeof(MidiProgramCategory),
         [](char* p) { reinterpret_cast<MidiProgramCategory*>(p)->thisCategoryIndex = 0; }},
        {"MIDI key name", effGetMidiKeyName, 0, 0, sizeof(MidiKeyName),
         [](char* p) { reinterpret_cast<MidiKeyName*>(p)->thisKeyNumber = 60; }},
    };
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
        for (VstInt32 i = 0; i < 29; ++i) queries.push_back({"parameter text", opcode, i, 0, 32, nullptr});

    for (const Query& q : queries) {
        SCOPED_TRACE(std::string(q.what) + ", index " + std::to_string(q.index));
        std::vector<char> local(q.bytes, static_cast<char>(0xCD));
        char* remote = high.make<char>(q.bytes);
        ASSERT_NE(remote, nullptr);
        if (q.prepare) {
            q.prepare(local.data());
            q.prepare(remote);
        }
        const VstIntPtr expected = ordinary->dispatch(q.opcode, q.index, q.value, local.data());
        EXPECT_EQ(atHigh->dispatch(q.opcode, q.index, q.value, remote), expected);
        EXPECT_EQ(std::memcmp(remote, local.data(), q.bytes), 0);
    }

    // Texts the host passes in, and answers of -1 in all 64 bits.
    EXPECT_EQ(atHigh->dispatch(effCanDo, 0, 0, high.text("receiveVstEvents")), 1);
    EXPECT_EQ(atHigh->dispatch(effCanDo, 0, 0, high.text("sendVstMidiEvent")), -1);
    atHigh->dispatch(effSetProgramName, 0, 0, high.text("Far Away"));
    EXPECT_EQ(atHigh->programName(), "Far Away");
}

TEST_F(HighMemoryHost, TheEditorRectanglesPointerIsWrittenWhole) {
    ERect* expected = nullptr;
    ASSERT_EQ(atHigh->dispatch(effEditGetRect, 0, 0, &expected), 1);
    auto** slot = high.make<ERect*>();  // 0xCD in every byte: a 32-bit store leaves the upper half
    ASSERT_EQ(atHigh->dispatch(effEditGetRect, 0, 0, slot), 1);
    ASSERT_EQ(*slot, expected);
    EXPECT_EQ((*slot)->right - (*slot)->left, 400);
    EXPECT_EQ((*slot)->bottom - (*slot)->top, 100);
}

// A value argument beyond 32 bits is no program number, whatever its lower half holds.
TEST_F(HighMemoryHost, AProgramNumberBeyond32BitsChangesNothing) {
    atHigh->setProgram(2);
    atHigh->dispatch(effSetProgram, 0, static_cast<VstIntPtr>(k4GiB + 3));
    EXPECT_EQ(atHigh->program(), 2);
    atHigh->dispatch(effSetProgram, 0, -static_cast<VstIntPtr>(k4GiB) + 3);
    EXPECT_EQ(atHigh->program(), 2);
}

// Events, the output pointer array and the channels in high memory, the host's tempo read
// through a high pointer (the echo and the LFO follow it): the same samples as on ordinary memory,
// added and replacing.
TEST_F(HighMemoryHost, EventsAndBuffersRenderTheSameSamples) {
    constexpr int kFrames = 512;
    for (Instance* p : {ordinary, atHigh}) {
        p->setSampleRate(44100.0f);
        p->dispatch(effSetBlockSize, 0, kFrames);
        p->dispatch(effMainsChanged, 0, 1);
        p->setParameter(18, 1.0f);  // Lfo1Sync
        p->setParameter(21, 0.4f);  // Lfo1Osc1FreqMod
        p->setParameter(25, 0.5f);  // DelayTime
        p->setParameter(26, 0.6f);  // DelayLevel
    }
    EventList list;
    for (int note : {48, 55, 64, 71}) list.noteOn(note, note, 100);
    list.controller(300, 1, 90);
    ordinary->sendEvents(list);

    auto* events = high.make<VstMidiEvent>(5);
    auto* header = reinterpret_cast<VstEvents*>(high.make<char>(offsetof(VstEvents, events) + 5 * sizeof(VstEvent*)));
    header->numEvents = 5;
    header->reserved = 0;
    const VstEvents* copied = list.get();
    for (int i = 0; i < 5; ++i) {
        std::memcpy(&events[i], copied->events[i], sizeof(VstMidiEvent));
        header->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    EXPECT_EQ(atHigh->dispatch(effProcessEvents, 0, 0, header), 1);

    float* left = high.make<float>(kFrames);
    float* right = high.make<float>(kFrames);
    auto** outputs = high.make<float*>(2);
    outputs[0] = left;
    outputs[1] = right;
    for (int block = 0; block < 40; ++block) {
        const bool replacing = block % 2 == 0;
        std::fill(left, left + kFrames, 0.25f);
        std::fill(right, right + kFrames, 0.25f);
        AEffect* e = atHigh->effect;
        (replacing ? e->processReplacing : e->process)(e, nullptr, outputs, kFrames);
        const auto [l, r] = ordinary->render(kFrames, replacing, 0.25f);
        ASSERT_TRUE(std::equal(l.begin(), l.end(), left) && std::equal(r.begin(), r.end(), right)) << "block " << block;
    }
    EXPECT_GT(*std::max_element(left, left + kFrames), 0.26f) << "the chord sounds";
}

}  // namespace
