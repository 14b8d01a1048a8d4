/*
 * Adapts one instrument instance to the VST 3 interfaces, with processor and controller in a
 * single object. initialize opens the instrument and builds the scheduler that feeds it; process
 * then merges the host's parameter points and events by frame, turns notes and controllers into
 * MIDI, and reports back what moved. Three things are shared between the threads through atomics:
 * the id of the thread now in process, a bit mask of moved parameters, and the saved values of
 * each program, which carry a sequence number. The instrument's callbacks use that thread id to
 * choose between the block's output changes and a direct call to the host's handler.
 */
#include "vst3/Plugin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "binding/ParamTexts.h"
#include "binding/Silence.h"
#include "host/vst2/entry.h"
#include "vst3/EditorView.h"
#include "vst3/Texts.h"

namespace brisklet_vst3 {

namespace {

constexpr ProgramListID kProgramListId = 1;
constexpr int kLastProgram = binding::kProgramCount - 1;
constexpr int kMaxQueues = 256;  // parameter queues merged at once; more are taken in further rounds

// ParamID is unsigned, so one comparison is enough; a negative number turned into an id would be
// far above the limit.
bool isInstrumentParam(ParamID id) { return id < static_cast<ParamID>(binding::kParamCount); }
bool isControllerParam(ParamID id) { return id >= kFirstControllerParam && id <= kPitchBendParam; }

// NaN fails both comparisons and comes back unchanged, so callers have to turn it away before they
// round the result.
double clampUnit(double value) { return value < 0 ? 0 : value > 1 ? 1 : value; }

// A 0..1 value as one of steps + 1 whole numbers.
int toStep(double value, int steps) { return static_cast<int>(std::lround(clampUnit(value) * steps)); }

std::string controllerTitle(ParamID id) {
    return id == kPitchBendParam ? "Pitch Bend" : "MIDI CC " + std::to_string(id - kFirstControllerParam);
}

// The whole number a text starts with (after blanks), or false.
bool wholeNumber(const std::string& text, long& out) {
    // Blanks alone or a text without leading digits leave end at start, which gives false.
    // Whatever follows the digits is ignored: "64 abc" gives 64. A number too large for long comes
    // back as the nearest limit of long, which the callers' range checks then refuse.
    const char* start = text.c_str();
    while (*start == ' ') ++start;
    char* end = nullptr;
    out = std::strtol(start, &end, 10);
    return end != start;
}

// Fields whose valid flag is missing keep the defaults of TransportPosition; the sample position
// and the playing state are taken in every case.
binding::TransportPosition positionOf(const ProcessContext& context) {
    binding::TransportPosition p;
    const uint32 state = context.state;
    if (state & ProcessContext::kTempoValid) p.tempo = context.tempo;
    p.speed = (state & ProcessContext::kPlaying) ? 1 : 0;
    if (state & ProcessContext::kTimeSigValid) {
        p.beatsPerBar = context.timeSigNumerator;
        p.beatUnit = context.timeSigDenominator;
    }
    p.frame = static_cast<double>(context.projectTimeSamples);
    if (state & ProcessContext::kProjectTimeMusicValid) p.quarters = context.projectTimeMusic;
    return p;
}

}  // namespace

Plugin::Plugin() : saved(new SavedProgram[binding::kProgramCount]) {
    for (auto& value : controllerValues) value.store(0.0f, std::memory_order_relaxed);
    // The last slot is pitch bend, whose middle is step 8192 of 0 to 16383. That is slightly more
    // than 0.5, so the exact fraction is stored, and it rounds back to 8192.
    controllerValues[kControllerParams - 1].store(8192.0f / 16383.0f, std::memory_order_relaxed);
}

Plugin::~Plugin() { terminate(); }

// ---- FUnknown -----------------------------------------------------------------------------------

tresult Plugin::queryInterface(const TUID iid, void** object) {
    if (object == nullptr) return kInvalidArgument;
    // The object inherits from several interfaces, each at its own address, hence one cast per
    // interface. FUnknown is always answered with the IComponent pointer, because hosts compare
    // FUnknown pointers to tell whether two interfaces belong to the same object.
    if (FUnknown::iid.is(iid) || IPluginBase::iid.is(iid) || IComponent::iid.is(iid))
        *object = static_cast<IComponent*>(this);
    else if (IAudioProcessor::iid.is(iid)) *object = static_cast<IAudioProcessor*>(this);
    else if (IEditController::iid.is(iid)) *object = static_cast<IEditController*>(this);
    else if (IMidiMapping::iid.is(iid)) *object = static_cast<IMidiMapping*>(this);
    else if (IUnitInfo::iid.is(iid)) *object = static_cast<IUnitInfo*>(this);
    else {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 Plugin::addRef() { return references.fetch_add(1) + 1; }

uint32 Plugin::release() {
    // The count is taken from the atomic's own result, not read again, so just one caller sees
    // zero and deletes. After the delete no member may be touched, which is why the local copy is
    // returned.
    const uint32 left = references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// ---- Life cycle ---------------------------------------------------------------------------------

tresult Plugin::initialize(FUnknown*) {
    if (ready()) return kResultOk;  // the controller's initialize, after the component's
    // Built in a local pointer and moved into driver only at the end: if open fails, the
    // instrument is destroyed here and the member stays as it was.
    auto instrument = std::make_unique<binding::Instrument>(sampleRate, maxBlock, static_cast<binding::InstrumentListener*>(this));
    std::string error;
    if (!instrument->open(&pluginMain, error)) {
        std::fprintf(stderr, "Brisklet: %s\n", error.c_str());
        return kResultFalse;
    }
    auto bank = std::make_unique<binding::Bank>();
    // The instrument's opening bank fills the saved values of every program, so a program never
    // yet selected can still be written out by writeBank.
    instrument->readBank(*bank);
    for (int k = 0; k < binding::kProgramCount; ++k)
        for (int i = 0; i < binding::kParamCount; ++i)
            saved[k].values[i].store(bank->programs[k].values[i], std::memory_order_relaxed);
    // The values of the first program serve as the defaults that getParameterInfo reports.
    std::memcpy(defaults, bank->programs[0].values, sizeof defaults);
    // The starting point for reportMovedParameters; without it the first controller message would
    // report these four parameters as moved even if they were not.
    for (int i = 0; i < 4; ++i) fixedSeen[i] = instrument->parameter(i);
    // The scheduler is given the instrument itself, and the move on the next line passes on
    // ownership without changing its address. terminate therefore has to drop the scheduler before
    // the driver.
    scheduler = std::make_unique<binding::EventScheduler>(*instrument);
    driver = std::move(instrument);
    return kResultOk;
}

tresult Plugin::terminate() {
    // The editor goes first, while the instrument it shows still exists. The destructor calls
    // terminate as well, so it has to bear being run a second time or without a successful
    // initialize.
    if (view != nullptr) view->instrumentGone();
    setComponentHandler(nullptr);
    scheduler.reset();
    driver.reset();  // suspends and closes the instrument
    return kResultOk;
}

// ---- Buses --------------------------------------------------------------------------------------

int32 Plugin::getBusCount(MediaType type, BusDirection dir) {
    if (type == kAudio && dir == kOutput) return 1;
    if (type == kEvent && dir == kInput) return 1;
    return 0;
}

tresult Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    // getBusCount decides which buses exist, so the two cannot disagree: only index 0 of the audio
    // output and of the event input gets past this line.
    if (index != 0 || getBusCount(type, dir) == 0) return kInvalidArgument;
    bus = BusInfo{};
    bus.mediaType = type;
    bus.direction = dir;
    // Two audio channels for the stereo output, sixteen MIDI channels for the event input.
    bus.channelCount = type == kAudio ? 2 : 16;
    toChar16(type == kAudio ? "Output" : "MIDI In", bus.name);
    bus.busType = kMain;
    bus.flags = kDefaultActive;
    return kResultOk;
}

tresult Plugin::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
    // Only checks that the bus exists; the TBool is ignored and nothing is recorded, so a bus
    // switched off by the host is still served by process.
    return index == 0 && getBusCount(type, dir) == 1 ? kResultOk : kInvalidArgument;
}

tresult Plugin::setBusArrangements(SpeakerArrangement*, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) {
    // Stereo out and no audio in, nothing else.
    return numIns == 0 && numOuts == 1 && outputs != nullptr && outputs[0] == kStereo ? kResultOk : kResultFalse;
}

tresult Plugin::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    if (dir != kOutput || index != 0) return kInvalidArgument;
    arr = kStereo;
    return kResultOk;
}

// ---- Processing ---------------------------------------------------------------------------------

tresult Plugin::setupProcessing(ProcessSetup& setup) {
    if (setup.symbolicSampleSize != kSample32) return kResultFalse;
    // The instrument takes 8,000 to 768,000 Hz; at any other rate it would play out of tune.
    if (!(setup.sampleRate >= 8000 && setup.sampleRate <= 768000) || setup.maxSamplesPerBlock <= 0)
        return kInvalidArgument;
    // The negated range test above also refuses a NaN rate. The values are kept even when no
    // instrument is open yet, because initialize builds the instrument with them.
    sampleRate = setup.sampleRate;
    maxBlock = setup.maxSamplesPerBlock;
    if (ready()) {
        // The format is changed only while the instrument is suspended; one that was idle before
        // stays idle afterwards.
        const bool wasActive = driver->active();
        driver->suspend();
        driver->setFormat(sampleRate, maxBlock);
        if (wasActive) driver->resume();
    }
    return kResultOk;
}

tresult Plugin::setActive(TBool state) {
    if (!ready()) return kResultFalse;
    if (state) driver->resume();
    else driver->suspend();
    return kResultOk;
}

uint32 Plugin::getTailSamples() {
    // The echo rings for up to 24 seconds and a released note as long as its envelope says; the
    // output's silence flags tell the host when it has died away.
    return kInfiniteTail;
}

// A context that says what the transport already holds: the same state, tempo and time signature,
// and the position where the last block's frames took it, computed as the transport moves itself.
// Most blocks bring one; taking it again would change nothing.
bool Plugin::continues(const ProcessContext& c) const {
    // The comparisons are exact on purpose. A jump, a loop or any change of tempo makes one of
    // them fail, and process then hands the whole position to the scheduler again.
    return expected.valid && c.state == expected.state && c.tempo == expected.tempo &&
           c.timeSigNumerator == expected.numerator && c.timeSigDenominator == expected.denominator &&
           c.projectTimeSamples == expected.samples && c.projectTimeMusic == expected.quarters;
}

void Plugin::expectNext(const ProcessContext& c, int32 frames) {
    // Only where the transport took every value as given; otherwise each block's context counts.
    using binding::Transport;
    // Without a valid tempo and musical position, or with values beyond the transport's limits,
    // the prediction is marked invalid, and continues answers false for the next block.
    const uint32 needed = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
    expected.valid = (c.state & needed) == needed && c.tempo >= 0 && c.tempo <= Transport::kMaxTempo &&
                     std::abs(c.projectTimeMusic) <= Transport::kMaxQuarters &&
                     std::abs(static_cast<double>(c.projectTimeSamples)) <= Transport::kMaxFrame;
    if (!expected.valid) return;
    const bool playing = (c.state & ProcessContext::kPlaying) != 0;
    // While playing, both positions move on by the block: 512 frames from sample 1000 predict
    // 1512. While stopped they stay, so the next context is expected to repeat 1000.
    expected = {true, c.state, c.tempo, c.timeSigNumerator, c.timeSigDenominator,
                c.projectTimeSamples + (playing ? frames : 0),
                c.projectTimeMusic + (playing ? contextStep.quarters(frames, sampleRate, c.tempo) : 0)};
}

bool Plugin::usableOutput(const ProcessData& data) {
    // Asks for a first bus with at least two channels and non-null pointers for both; process
    // relies on this before it reads either pointer.
    if (data.numOutputs < 1 || data.outputs == nullptr) return false;
    const AudioBusBuffers& bus = data.outputs[0];
    return bus.numChannels >= 2 && bus.channelBuffers32 != nullptr && bus.channelBuffers32[0] != nullptr &&
           bus.channelBuffers32[1] != nullptr;
}

tresult Plugin::process(ProcessData& data) {
    if (data.symbolicSampleSize != kSample32) return kResultFalse;
    if (data.numSamples < 0) return kInvalidArgument;
    const bool outputs = usableOutput(data);
    // A block of 0 frames may come without buffers and still carry parameter changes, so missing
    // outputs are refused only when there are frames to write.
    if (data.numSamples > 0 && !outputs) return kInvalidArgument;
    const int32 frames = data.numSamples;
    if (!ready() || !driver->active()) {
        // Not set up or not active yet: silence, and the instrument is not touched.
        if (outputs) {
            AudioBusBuffers& bus = data.outputs[0];
            for (int32 c = 0; c < bus.numChannels; ++c)
                if (bus.channelBuffers32[c] != nullptr) std::memset(bus.channelBuffers32[c], 0, sizeof(float) * frames);
            // One bit per channel: two channels give (1 << 2) - 1 = 3. From 64 channels on the
            // shift would be undefined, so all bits are set directly.
            bus.silenceFlags = bus.numChannels >= 64 ? ~uint64{0} : (uint64{1} << bus.numChannels) - 1;
        }
        return kResultOk;
    }
    // From here until the id is cleared at the end, parameterAutomated and applyProgram recognise
    // calls made on this thread and collect them in movedInProcess instead of calling the host's
    // handler. A return added in between would have to clear the id too.
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);

    static float nowhere[1];  // a 0-frame block may come without buffers; nothing is written
    float* left = outputs ? data.outputs[0].channelBuffers32[0] : nowhere;
    float* right = outputs ? data.outputs[0].channelBuffers32[1] : nowhere;
    // (Loaded before it is exchanged: most blocks have nothing waiting, and a load costs less.)
    if (pendingProgram.load(std::memory_order_relaxed) >= 0)
        applyProgram(pendingProgram.exchange(-1, std::memory_order_relaxed));
    // A program chosen through setParamNormalized has been applied just above, before the
    // scheduler begins, so the whole block plays with it.
    scheduler->begin(left, right, static_cast<uint32_t>(frames));
    if (data.processContext != nullptr) {
        // The position is set at frame 0, before any note or parameter of the block is scheduled.
        // The prediction for the next block is renewed either way.
        if (!continues(*data.processContext)) scheduler->position(0, positionOf(*data.processContext));
        expectNext(*data.processContext, frames);
    }
    scheduleInput(data);
    scheduler->end();

    if (outputs && frames > 0) {
        AudioBusBuffers& bus = data.outputs[0];
        const auto length = static_cast<uint32_t>(frames);
        // Read only after the scheduler has ended the block. Bit 0 stands for left and bit 1 for
        // right: a silent left channel alone gives 1, both silent give 3.
        bus.silenceFlags = (binding::allPositiveZero(left, length) ? 1u : 0u) | (binding::allPositiveZero(right, length) ? 2u : 0u);
        // Channels beyond the two the bus declares stay silent.
        for (int32 c = 2; c < bus.numChannels && c < 64; ++c) {
            if (bus.channelBuffers32[c] != nullptr) std::memset(bus.channelBuffers32[c], 0, sizeof(float) * frames);
            bus.silenceFlags |= uint64{1} << c;
        }
    }
    // Comes after the block is complete, so the values reported are those at its end, and before
    // the thread id is cleared.
    reportMovedParameters(data);
    audioThread.store(std::thread::id(), std::memory_order_relaxed);
    return kResultOk;
}

// The block's notes and parameter points, in the order of their frames (parameters first at the
// same frame), without allocating: the event list and up to kMaxQueues queues are read with one
// cursor each. Anything out of order within its list goes at the latest frame already played.
void Plugin::scheduleInput(ProcessData& data) {
    // One queue being read, with its current point already fetched. load moves to the next point
    // the queue really delivers, skipping any it fails to give, and returns false when the queue
    // is used up.
    struct Cursor {
        IParamValueQueue* queue;
        ParamID id;
        int32 count, next;
        int32 offset;
        ParamValue value;
        bool load() {
            while (next < count) {
                int32 at = 0;
                ParamValue v = 0;
                if (queue->getPoint(next++, at, v) == kResultOk) {
                    offset = at, value = v;
                    return true;
                }
            }
            return false;
        }
    };
    IEventList* events = data.inputEvents;
    IParameterChanges* changes = data.inputParameterChanges;
    const int32 eventCount = events != nullptr ? events->getEventCount() : 0;
    const int32 queueCount = changes != nullptr ? changes->getParameterCount() : 0;
    if (eventCount <= 0 && queueCount <= 0) return;  // most blocks
    // On the stack, as nothing may be allocated here; the array's size is what limits a round to
    // kMaxQueues.
    Cursor cursors[kMaxQueues];
    int32 nextEvent = 0, nextQueue = 0;
    Event event{};
    bool haveEvent = false;
    do {
        // With 300 queues the first round merges 256 and the second the remaining 44. The first
        // round also plays all events, so the later ones hold only parameter points. The loop
        // tests at its end because a block may have events and no queues at all.
        int live = 0;
        for (; nextQueue < queueCount && live < kMaxQueues; ++nextQueue) {
            IParamValueQueue* queue = changes->getParameterData(nextQueue);
            if (queue == nullptr) continue;
            Cursor& c = cursors[live];
            c = Cursor{queue, queue->getParameterId(), queue->getPointCount(), 0, 0, 0};
            // A queue without a readable point does not count as live, and the next queue takes
            // over its slot.
            if (c.load()) ++live;
        }
        for (;;) {
            while (!haveEvent && nextEvent < eventCount) haveEvent = events->getEvent(nextEvent++, event) == kResultOk;
            // Picks the earliest of the waiting event and all current points. An equal frame wins
            // only while nothing is picked yet, so a point beats the event, and among queues the
            // first in the array wins. With an event at 64 and points at 10 and 64 the order is
            // point 10, point 64, event 64. Without an event the 64-bit maximum stands in, which
            // is above every 32-bit offset.
            int best = -1;
            int64_t bestFrame = haveEvent ? event.sampleOffset : std::numeric_limits<int64_t>::max();
            for (int i = 0; i < live; ++i)
                if (cursors[i].offset < bestFrame || (best < 0 && cursors[i].offset == bestFrame))
                    best = i, bestFrame = cursors[i].offset;
            if (best >= 0) {
                Cursor& c = cursors[best];
                applyPoint(c.id, c.offset, c.value);
                // The last live cursor fills the place of a used-up one, so the array stays dense.
                // This can change the order in which queues with equal frames are taken, but not
                // the order of points within a queue.
                if (!c.load()) c = cursors[--live];
                continue;
            }
            // Reached only when no point comes before or at the event; with no event left either,
            // this round is finished.
            if (!haveEvent) break;
            applyEvent(event);
            haveEvent = false;
        }
    } while (nextQueue < queueCount);
}

void Plugin::applyPoint(ParamID id, int32 offset, ParamValue value) {
    // Rounding a NaN to a step would give no defined number, so the point is dropped here for all
    // kinds of parameter.
    if (std::isnan(value)) return;
    if (isInstrumentParam(id)) {
        scheduler->parameter(offset, static_cast<int>(id), static_cast<float>(value));
    } else if (id == kProgramParam) {
        // The program is switched directly on the instrument, not through the scheduler, so the
        // block has to be split at this frame first; in the other order the change would not fall
        // at its offset.
        scheduler->split(offset);
        applyProgram(toStep(value, kLastProgram));
    } else if (isControllerParam(id)) {
        // Kept so that getParamNormalized can answer with the controller's latest value.
        controllerValues[id - kFirstControllerParam].store(static_cast<float>(clampUnit(value)), std::memory_order_relaxed);
        uint8_t midi[3];
        if (id == kPitchBendParam) {
            // The 14-bit bend is sent as two 7-bit halves, the low one first: the middle, 8192,
            // becomes 0 and 64, and the top, 16383, becomes 127 and 127.
            const int bend = toStep(value, 16383);
            midi[0] = 0xE0, midi[1] = static_cast<uint8_t>(bend & 0x7F), midi[2] = static_cast<uint8_t>(bend >> 7);
        } else {
            // The controller's number is its distance from kFirstControllerParam. A value of 0.5
            // gives 63.5, which rounds to 64.
            midi[0] = 0xB0, midi[1] = static_cast<uint8_t>(id - kFirstControllerParam);
            midi[2] = static_cast<uint8_t>(toStep(value, 127));
        }
        scheduler->midi(offset, midi, 3);
    }
}

void Plugin::applyEvent(const Event& event) {
    if (event.busIndex != 0) return;
    uint8_t midi[3];
    if (event.type == Event::kNoteOnEvent || event.type == Event::kNoteOffEvent) {
        const int16 channel = event.type == Event::kNoteOnEvent ? event.noteOn.channel : event.noteOff.channel;
        const int16 pitch = event.type == Event::kNoteOnEvent ? event.noteOn.pitch : event.noteOff.pitch;
        // The channel is merged into the status byte and the pitch becomes a data byte, so values
        // outside these ranges would turn into a different message.
        if (channel < 0 || channel > 15 || pitch < 0 || pitch > 127) return;
        midi[1] = static_cast<uint8_t>(pitch);
        if (event.type == Event::kNoteOnEvent) {
            // A note-on keeps some velocity however soft (0 would be a note-off in MIDI).
            const float v = event.noteOn.velocity;
            // Channel 2, pitch 60 and velocity 0.001 give 0x92, 60, 1: the velocity would round to
            // 0 and is raised to 1. A velocity of zero, below zero or NaN is sent as 0.
            midi[0] = static_cast<uint8_t>(0x90 | channel);
            midi[2] = static_cast<uint8_t>(v > 0 ? std::max(1, toStep(v, 127)) : 0);
        } else {
            midi[0] = static_cast<uint8_t>(0x80 | channel);
            midi[2] = static_cast<uint8_t>(toStep(std::isnan(event.noteOff.velocity) ? 0 : event.noteOff.velocity, 127));
        }
        scheduler->midi(event.sampleOffset, midi, 3);
    }
}

// Parameters the instrument moved while it played (the controller map's, and the fixed controllers'
// Volume, Pan, Modulation and Bend) go to the host as output parameter changes.
void Plugin::reportMovedParameters(ProcessData& data) {
    // Bit i stands for parameter i. The mask is emptied as it is read, so a move is reported in
    // one block only; the plain load first spares most blocks the exchange.
    uint32 moved = movedInProcess.load(std::memory_order_relaxed) != 0 ? movedInProcess.exchange(0, std::memory_order_relaxed) : 0;
    // The four fixed controllers' parameters are compared with the values last seen, and only when
    // controllers were sent, so a quiet block does not have to ask the instrument for them.
    if (scheduler->controllersSent()) {
        for (int i = 0; i < 4; ++i) {
            const float value = driver->parameter(i);
            if (value != fixedSeen[i]) fixedSeen[i] = value, moved |= 1u << i;
        }
    }
    if (moved == 0 || data.outputParameterChanges == nullptr) return;
    for (int i = 0; i < binding::kParamCount; ++i) {
        if (!(moved & (1u << i))) continue;
        // The host returns a queue for the parameter or null, and null is skipped. The point is
        // placed at frame 0 but holds the value the parameter has after the block.
        int32 queueIndex = 0, pointIndex = 0;
        const ParamID id = static_cast<ParamID>(i);
        if (IParamValueQueue* queue = data.outputParameterChanges->addParameterData(id, queueIndex))
            queue->addPoint(0, driver->parameter(i), pointIndex);
    }
}

// ---- Programs -----------------------------------------------------------------------------------

void Plugin::applyProgram(int program) {
    if (program < 0 || program > kLastProgram) return;
    const int current = driver->program();
    if (program == current) return;
    // The values of the program being left are saved before the switch, because afterwards the
    // instrument answers with those of the new one, and writeBank takes every program but the
    // current one from the saved copies.
    if (current >= 0 && current <= kLastProgram) rememberProgram(current);
    driver->setProgram(program);
    // The host learns the program's values: with this block's output changes while playing, at
    // once otherwise.
    if (std::this_thread::get_id() == audioThread.load(std::memory_order_relaxed))
        movedInProcess.fetch_or((1u << binding::kParamCount) - 1, std::memory_order_relaxed);
    else if (handler != nullptr)
        handler->restartComponent(kParamValuesChanged);
}

void Plugin::rememberProgram(int program) {
    // An odd sequence number marks the entry as being written: 4 becomes 5 during the copy and 6
    // after it. The release fence keeps the new values from being seen without the odd number, and
    // the last store publishes them as complete. The number is loaded and stored, not incremented
    // in one step, so an entry takes one writer at a time.
    SavedProgram& entry = saved[program];
    const uint32 sequence = entry.sequence.load(std::memory_order_relaxed);
    entry.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < binding::kParamCount; ++i)
        entry.values[i].store(driver->parameter(i), std::memory_order_relaxed);
    entry.sequence.store(sequence + 2, std::memory_order_release);
}

void Plugin::recallProgram(int program, float* values) const {
    const SavedProgram& entry = saved[program];
    for (;;) {
        // Copies first and checks afterwards: the copy counts only if the number was even and is
        // still the same. If it went from 4 to 5 or 6 meanwhile, the values may be a mix of old
        // and new, and the copy is made again. The reader waits for the writer, never the other
        // way round, so the audio thread is not held up by a save.
        const uint32 before = entry.sequence.load(std::memory_order_acquire);
        for (int i = 0; i < binding::kParamCount; ++i) values[i] = entry.values[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!(before & 1) && entry.sequence.load(std::memory_order_relaxed) == before) return;
        std::this_thread::yield();
    }
}

void Plugin::notifyProgramNames() {
    // The -1 stands for the whole list instead of one program. The unit handler is optional, so
    // the component handler is told as well.
    if (unitHandler != nullptr) unitHandler->notifyProgramListChange(kProgramListId, -1);
    if (handler != nullptr) handler->restartComponent(kParamValuesChanged | kParamTitlesChanged);
}

// ---- State --------------------------------------------------------------------------------------

tresult Plugin::writeBank(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    if (!ready()) return kResultFalse;
    auto bank = std::make_unique<binding::Bank>();
    const int current = driver->program();
    // A program number outside the bank is written as 0, so the blob always names an existing
    // program.
    bank->current = current >= 0 && current <= kLastProgram ? current : 0;
    for (int k = 0; k < binding::kProgramCount; ++k) {
        binding::Program& program = bank->programs[k];
        const std::string name = driver->programName(k);
        // At most kNameSize - 1 bytes are copied, which leaves the last byte of the field for the
        // terminator.
        std::memcpy(program.name, name.data(), std::min<size_t>(name.size(), binding::kNameSize - 1));
        // The current program's values are read live, since its saved copy dates from the last
        // time it was left or loaded. The others come from the copies, so the instrument need not
        // switch programs during a save.
        if (k == bank->current)
            for (int i = 0; i < binding::kParamCount; ++i) program.values[i] = driver->parameter(i);
        else
            recallProgram(k, program.values);
    }
    const std::vector<uint8_t> blob = binding::encodeBank(*bank);
    return writeFully(state, blob.data(), blob.size()) ? kResultOk : kResultFalse;
}

tresult Plugin::readBank(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    if (!ready()) return kResultFalse;
    // Exactly one bank's bytes: a host may keep more after it in the same stream.
    std::vector<uint8_t> blob(binding::kBankBlobSize);
    // A short stream is not an error yet: decodeBank is told how many bytes came and decides.
    const size_t got = readFully(state, blob.data(), blob.size());
    auto bank = std::make_unique<binding::Bank>();
    std::string reason;
    // Decoded into a separate bank first, so damaged data is refused before the instrument or the
    // saved values are touched.
    if (!binding::decodeBank(blob.data(), got, *bank, reason)) {
        std::fprintf(stderr, "Brisklet: the saved bank is damaged (%s); the bank stays as it was\n", reason.c_str());
        return kResultFalse;
    }
    driver->writeBank(*bank);
    for (int k = 0; k < binding::kProgramCount; ++k) {
        SavedProgram& entry = saved[k];
        // The same odd and even numbering as in rememberProgram, so that recallProgram never
        // accepts a half-loaded program.
        const uint32 sequence = entry.sequence.load(std::memory_order_relaxed);
        entry.sequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (int i = 0; i < binding::kParamCount; ++i)
            entry.values[i].store(bank->programs[k].values[i], std::memory_order_relaxed);
        entry.sequence.store(sequence + 2, std::memory_order_release);
    }
    // The loaded values become the new basis, so the next controller message does not report the
    // load itself as movement.
    for (int i = 0; i < 4; ++i) fixedSeen[i] = driver->parameter(i);
    notifyProgramNames();
    return kResultOk;
}

// ---- Parameters ---------------------------------------------------------------------------------

tresult Plugin::getParameterInfo(int32 index, ParameterInfo& info) {
    if (index < 0 || index >= kParameterCount) return kInvalidArgument;
    if (!ready()) return kResultFalse;
    info = ParameterInfo{};
    // Index and id are the same number, which is why the id tests below can be used on the index.
    info.id = static_cast<ParamID>(index);
    info.unitId = kRootUnitId;
    if (isInstrumentParam(info.id)) {
        const int values = binding::valueCount(index);
        toChar16(driver->paramName(index), info.title);
        toChar16(driver->paramName(index), info.shortTitle);
        toChar16(driver->paramLabel(index), info.units);
        // The step count is one less than the number of values: 4 values give 3 steps, at 0, 1/3,
        // 2/3 and 1. A value count of 0 means continuous, which VST 3 also writes as 0 steps.
        info.stepCount = values > 0 ? values - 1 : 0;
        info.defaultNormalizedValue = defaults[index];
        info.flags = ParameterInfo::kCanAutomate | (values > 0 ? ParameterInfo::kIsList : 0);
    } else if (info.id == kProgramParam) {
        toChar16("Program", info.title);
        toChar16("Program", info.shortTitle);
        info.stepCount = kLastProgram;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
    } else {
        toChar16(controllerTitle(info.id), info.title);
        toChar16(controllerTitle(info.id), info.shortTitle);
        info.stepCount = info.id == kPitchBendParam ? 16383 : 127;
        info.defaultNormalizedValue = info.id == kPitchBendParam ? 8192.0 / 16383.0 : 0;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsHidden;
    }
    return kResultOk;
}

tresult Plugin::getParamStringByValue(ParamID id, ParamValue value, String128 string) {
    if (string == nullptr || std::isnan(value) || id >= static_cast<ParamID>(kParameterCount)) return kInvalidArgument;
    if (!ready()) return kResultFalse;
    // Clamped before it is used, so the step numbers below stay in range. Pitch bend is shown
    // around its middle: step 0 reads -8192, 8192 reads 0 and 16383 reads 8191.
    value = clampUnit(value);
    std::string text;
    if (isInstrumentParam(id)) text = binding::valueText(static_cast<int>(id), static_cast<float>(value));
    else if (id == kProgramParam) text = driver->programName(toStep(value, kLastProgram));
    else if (id == kPitchBendParam) text = std::to_string(toStep(value, 16383) - 8192);
    else text = std::to_string(toStep(value, 127));
    toChar16(text, string);
    return kResultOk;
}

tresult Plugin::getParamValueByString(ParamID id, TChar* string, ParamValue& value) {
    if (string == nullptr || id >= static_cast<ParamID>(kParameterCount)) return kInvalidArgument;
    if (!ready()) return kResultFalse;
    const std::string text = fromChar16(string);
    long number = 0;
    if (isInstrumentParam(id)) {
        float v = 0;
        if (!binding::textValue(static_cast<int>(id), text, v)) return kResultFalse;
        value = v;
    } else if (id == kProgramParam) {
        // Names are tried before numbers, so a program that is called "5" is found by its name.
        // When two programs share a name, the first is taken.
        for (int k = 0; k <= kLastProgram; ++k) {
            if (driver->programName(k) == text) {
                value = static_cast<double>(k) / kLastProgram;
                return kResultOk;
            }
        }
        if (!wholeNumber(text, number) || number < 0 || number > kLastProgram) return kResultFalse;
        value = static_cast<double>(number) / kLastProgram;
    } else if (id == kPitchBendParam) {
        if (!wholeNumber(text, number) || number < -8192 || number > 8191) return kResultFalse;
        // The reverse of the readout in getParamStringByValue: 0 gives 8192 / 16383, the middle,
        // and 8191 gives 1.
        value = static_cast<double>(number + 8192) / 16383;
    } else {
        if (!wholeNumber(text, number) || number < 0 || number > 127) return kResultFalse;
        value = static_cast<double>(number) / 127;
    }
    return kResultOk;
}

// Plain values are the step numbers of the enumerated parameters and the program; the continuous
// parameters have no unit of their own beyond their readout, so their plain value is the 0..1 one.
ParamValue Plugin::normalizedParamToPlain(ParamID id, ParamValue value) {
    if (id == kProgramParam) return toStep(value, kLastProgram);
    if (isInstrumentParam(id) && binding::valueCount(static_cast<int>(id)) > 0)
        return toStep(value, binding::valueCount(static_cast<int>(id)) - 1);
    // Continuous parameters and the MIDI controllers pass through unchanged.
    return value;
}

ParamValue Plugin::plainParamToNormalized(ParamID id, ParamValue plain) {
    if (std::isnan(plain)) return 0;
    // Divides by the number of the last step, the reverse of toStep, and clamps, so a plain value
    // beyond the last step gives 1.
    if (id == kProgramParam) return clampUnit(plain / kLastProgram);
    if (isInstrumentParam(id) && binding::valueCount(static_cast<int>(id)) > 0)
        return clampUnit(plain / (binding::valueCount(static_cast<int>(id)) - 1));
    return clampUnit(plain);
}

ParamValue Plugin::getParamNormalized(ParamID id) {
    if (!ready()) return 0;
    if (isInstrumentParam(id)) return driver->parameter(static_cast<int>(id));
    if (id == kProgramParam) return static_cast<double>(driver->program()) / kLastProgram;
    // The instrument is not asked for controllers; this is the last value stored by applyPoint or
    // setParamNormalized.
    if (isControllerParam(id)) return controllerValues[id - kFirstControllerParam].load(std::memory_order_relaxed);
    return 0;
}

tresult Plugin::setParamNormalized(ParamID id, ParamValue value) {
    if (std::isnan(value) || id >= static_cast<ParamID>(kParameterCount)) return kInvalidArgument;
    if (!ready()) return kResultFalse;
    value = clampUnit(value);
    if (isInstrumentParam(id)) {
        // While the instance plays, the host sends the value to the processor with the next block,
        // at its place among the block's other changes (after a program change it sends there, say);
        // applying it here as well would land it in whatever program is current now.
        if (!driver->active()) driver->setParameter(static_cast<int>(id), static_cast<float>(value));
    } else if (id == kProgramParam) {
        // While the instance plays, the next block makes the change, at its start.
        if (driver->active()) pendingProgram.store(toStep(value, kLastProgram), std::memory_order_relaxed);
        else applyProgram(toStep(value, kLastProgram));
    } else {
        // Only remembered for getParamNormalized. No MIDI is sent from here; that happens when the
        // host delivers the value to process and applyPoint handles it.
        controllerValues[id - kFirstControllerParam].store(static_cast<float>(value), std::memory_order_relaxed);
    }
    return kResultOk;
}

tresult Plugin::setComponentHandler(IComponentHandler* newHandler) {
    // The same handler again changes no reference. Otherwise the old handlers are released and the
    // new one is referenced; null, as terminate passes it, just lets go of both.
    if (newHandler == handler) return kResultOk;
    if (unitHandler != nullptr) unitHandler->release();
    if (handler != nullptr) handler->release();
    handler = newHandler;
    unitHandler = nullptr;
    if (handler != nullptr) {
        handler->addRef();
        void* found = nullptr;
        // A successful query already brings its own reference, so unitHandler is released
        // separately but not referenced again here.
        if (handler->queryInterface(IUnitHandler::iid.bytes, &found) == kResultOk)
            unitHandler = static_cast<IUnitHandler*>(found);
    }
    return kResultOk;
}

IPlugView* Plugin::createView(FIDString name) {
    // One editor per instance, as the instrument has one.
    if (!ready() || name == nullptr || std::strcmp(name, "editor") != 0 || view != nullptr) return nullptr;
    // The view starts with one reference, and that one belongs to the host. The pointer kept here
    // is not counted, so viewClosing has to clear it before another editor can be created.
    view = new EditorView(*this);
    return view;
}

void Plugin::viewClosing(EditorView* closing) {
    // Compares first, so that a view other than the current one cannot clear the pointer.
    if (view == closing) view = nullptr;
}

// ---- What the instrument tells its host ---------------------------------------------------------

void Plugin::parameterAutomated(int index, float value) {
    // On the audio thread it came from MIDI; process reports it. Elsewhere it is the editor's.
    if (std::this_thread::get_id() == audioThread.load(std::memory_order_relaxed)) {
        // Only a bit is set; the value itself is read from the instrument when process reports the
        // moved parameters.
        movedInProcess.fetch_or(1u << index, std::memory_order_relaxed);
        return;
    }
    if (handler != nullptr) handler->performEdit(static_cast<ParamID>(index), value);
}

void Plugin::beginEdit(int index) {
    if (handler != nullptr) handler->beginEdit(static_cast<ParamID>(index));
}

void Plugin::endEdit(int index) {
    if (handler != nullptr) handler->endEdit(static_cast<ParamID>(index));
}

// Without an open view there is nothing to resize, and the instrument is told false.
bool Plugin::sizeWindow(int width, int height) { return view != nullptr && view->resizeTo(width, height); }

// ---- MIDI mapping and units ---------------------------------------------------------------------

tresult Plugin::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber number, ParamID& id) {
    if (busIndex != 0 || channel < 0 || channel > 15) return kResultFalse;
    // The channel is checked but does not enter the id, so all 16 channels share one set of
    // controller parameters, and applyPoint sends them on the first channel.
    if (number >= 0 && number < 128) id = kFirstControllerParam + static_cast<ParamID>(number);
    else if (number == kPitchBend) id = kPitchBendParam;
    else return kResultFalse;
    return kResultOk;
}

tresult Plugin::getUnitInfo(int32 index, UnitInfo& info) {
    if (index != 0) return kInvalidArgument;
    info = UnitInfo{};
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    toChar16("Brisklet", info.name);
    // Links the one unit to the one program list; getProgramListInfo and getProgramName have to
    // use the same id.
    info.programListId = kProgramListId;
    return kResultOk;
}

tresult Plugin::getProgramListInfo(int32 index, ProgramListInfo& info) {
    if (index != 0) return kInvalidArgument;
    info = ProgramListInfo{};
    info.id = kProgramListId;
    toChar16("Programs", info.name);
    info.programCount = binding::kProgramCount;
    return kResultOk;
}

tresult Plugin::getProgramName(ProgramListID list, int32 program, String128 name) {
    if (list != kProgramListId || program < 0 || program > kLastProgram || name == nullptr) return kInvalidArgument;
    if (!ready()) return kResultFalse;
    toChar16(driver->programName(program), name);
    return kResultOk;
}

tresult Plugin::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& id) {
    // There is only the root unit, so the answer is the same for every bus and channel, and the
    // arguments are not checked.
    id = kRootUnitId;
    return kResultOk;
}

tresult Plugin::getControllerClassId(TUID) {
    return kNotImplemented;  // this object is its own controller
}

}  // namespace brisklet_vst3
