// A small VST 3 host for the tests and the bench. It knows only the binary interface (host/vst3/)
// and loads a bundle's module as a DAW does: dlopen (LoadLibrary on Windows), ModuleEntry,
// GetPluginFactory, createInstance, then the component's interfaces by queryInterface. Its own
// objects (streams, event lists, parameter changes, component handler, plug frame with a run
// loop) record what the plug-in does with them.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/vst3/audio.h"
#include "host/vst3/base.h"
#include "host/vst3/edit.h"
#include "host/vst3/view.h"

namespace vst3host {

using namespace vst3;

// The host's objects live as long as the test keeps them; their reference counts only count.
template <class Interface>
class HostObject : public Interface {
public:
    // The result is cleared first, so a refused request leaves null behind. The object answers for
    // FUnknown and its own interface, then asks more() for others. The cast to Interface comes
    // before the pointer turns into void*, because the caller casts it back to that very type.
    tresult VST3CALL queryInterface(const TUID iid, void** object) override {
        if (object == nullptr) return kInvalidArgument;
        *object = nullptr;
        if (FUnknown::iid.is(iid) || Interface::iid.is(iid)) *object = static_cast<Interface*>(this);
        else if (void* other = more(iid)) *object = other;
        else return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 VST3CALL addRef() override { return ++references; }
    // Reaching zero deletes nothing, so a test can read the count after the plug-in has let go.
    uint32 VST3CALL release() override { return --references; }
    // The one is the host's own hold on the object.
    int references = 1;

protected:
    // A derived class returns a pointer already cast to the interface asked for, or null, which
    // becomes kNoInterface.
    virtual void* more(const TUID) { return nullptr; }
};

// A stream over bytes in memory; chunk limits what one read or write moves, as some hosts do.
class MemoryStream : public HostObject<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> data) : bytes(std::move(data)) {}

    // The end of the data is no error: the call succeeds with 0 bytes, so the reader must look at
    // numBytesRead. With 10 bytes, position 8 and a request for 4, it gets 2.
    tresult VST3CALL read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        if (numBytes < 0 || buffer == nullptr) return kInvalidArgument;
        // The subtraction is unsigned and relies on position never passing the size, which seek
        // and write keep.
        size_t n = std::min<size_t>({static_cast<size_t>(numBytes), bytes.size() - position, chunk});
        if (n > 0) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (numBytesRead) *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    // Writing replaces bytes in place and lengthens the stream only where it runs past the end: 4
    // bytes at position 2 of a 3-byte stream leave 6. With a small chunk less is taken than
    // offered, and numBytesWritten tells how much.
    tresult VST3CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        if (numBytes < 0 || buffer == nullptr) return kInvalidArgument;
        const size_t n = std::min<size_t>(static_cast<size_t>(numBytes), chunk);
        if (bytes.size() < position + n) bytes.resize(position + n);
        if (n > 0) std::memcpy(bytes.data() + position, buffer, n);
        position += n;
        if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
        return kResultOk;
    }
    tresult VST3CALL seek(int64 pos, int32 mode, int64* result) override {
        // A mode other than the first two counts from the end, so pos is then zero or negative.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(position) : static_cast<int64>(bytes.size());
        // The position just after the last byte is allowed; beyond it the call is refused and the
        // position stays where it was.
        if (base + pos < 0 || base + pos > static_cast<int64>(bytes.size())) return kInvalidArgument;
        position = static_cast<size_t>(base + pos);
        if (result) *result = static_cast<int64>(position);
        return kResultOk;
    }
    tresult VST3CALL tell(int64* pos) override {
        if (pos == nullptr) return kInvalidArgument;
        *pos = static_cast<int64>(position);
        return kResultOk;
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    // The cast of -1 gives the largest size_t, which means no limit. A small value makes the
    // plug-in loop over its reads and writes.
    size_t chunk = static_cast<size_t>(-1);
};

// The points stay in the order they were added and are not sorted by offset, so whoever fills the
// queue must add them in time order.
class ParamQueue : public HostObject<IParamValueQueue> {
public:
    explicit ParamQueue(ParamID id) : id(id) {}
    ParamID VST3CALL getParameterId() override { return id; }
    int32 VST3CALL getPointCount() override { return static_cast<int32>(points.size()); }
    tresult VST3CALL getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount()) return kInvalidArgument;
        offset = points[index].first, value = points[index].second;
        return kResultOk;
    }
    tresult VST3CALL addPoint(int32 offset, ParamValue value, int32& index) override {
        // The size before the push is the index of the new point. A second point at the same
        // offset is kept beside the first.
        index = static_cast<int32>(points.size());
        points.push_back({offset, value});
        return kResultOk;
    }
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

// It serves both ways: a test fills one with add() as input, and the plug-in fills another through
// addParameterData as output.
class ParamChanges : public HostObject<IParameterChanges> {
public:
    int32 VST3CALL getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* VST3CALL getParameterData(int32 index) override {
        return index >= 0 && index < getParameterCount() ? &queues[index] : nullptr;
    }
    // An id that already has a queue gets that one back, so there is one queue for each id and its
    // points stay together.
    IParamValueQueue* VST3CALL addParameterData(const ParamID& id, int32& index) override {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id) return index = static_cast<int32>(i), &queues[i];
        index = static_cast<int32>(queues.size());
        return &queues.emplace_back(id);
    }
    // A point, in a queue of its own for each id (queues in the order first named).
    void add(ParamID id, int32 offset, ParamValue value) {
        // One throwaway variable takes both the queue's index and the point's.
        int32 ignored;
        addParameterData(id, ignored)->addPoint(offset, value, ignored);
    }
    // The last value reported for id, or -1.
    ParamValue last(ParamID id) const {
        // The last point is the one added last, whatever its offset. Normalized values run from 0
        // to 1, so -1 cannot be mistaken for one.
        for (const ParamQueue& q : queues)
            if (q.id == id && !q.points.empty()) return q.points.back().second;
        return -1;
    }
    // This ends the life of every queue handed out, so pointers from before it must not be used
    // again.
    void clear() { queues.clear(); }
    // A deque, because appending to it does not move its elements: a queue pointer the plug-in
    // holds stays valid while it adds further ids. A vector would break that.
    std::deque<ParamQueue> queues;
};

// Events are handed over in the order they were added, not sorted by sampleOffset.
class EventList : public HostObject<IEventList> {
public:
    int32 VST3CALL getEventCount() override { return static_cast<int32>(events.size()); }
    tresult VST3CALL getEvent(int32 index, Event& e) override {
        if (index < 0 || index >= getEventCount()) return kInvalidArgument;
        e = events[index];
        return kResultOk;
    }
    tresult VST3CALL addEvent(Event& e) override {
        events.push_back(e);
        return kResultOk;
    }
    // Velocity runs from 0 to 1 here, not to 127 as in MIDI. The note carries no id (-1), so its
    // note-off finds it by channel and pitch.
    void noteOn(int32 offset, int pitch, float velocity, int channel = 0) {
        // The braces zero the fields that are not set below.
        Event e{};
        e.sampleOffset = offset;
        e.type = Event::kNoteOnEvent;
        e.noteOn = NoteOnEvent{static_cast<int16>(channel), static_cast<int16>(pitch), 0, velocity, 0, -1};
        events.push_back(e);
    }
    void noteOff(int32 offset, int pitch, float velocity = 0, int channel = 0) {
        Event e{};
        e.sampleOffset = offset;
        e.type = Event::kNoteOffEvent;
        // The fields stand in another order than in NoteOnEvent: velocity comes right after the
        // pitch, then the id, and the tuning is last.
        e.noteOff = NoteOffEvent{static_cast<int16>(channel), static_cast<int16>(pitch), velocity, -1, 0};
        events.push_back(e);
    }
    std::vector<Event> events;
};

// The host's component handler and unit handler: every call recorded.
class ComponentHandler : public HostObject<IComponentHandler> {
public:
    struct Edit {
        char kind;  // 'b' begin, 'p' perform, 'e' end
        ParamID id;
        // It is 0 for begin and end, which carry no value.
        ParamValue value;
    };
    tresult VST3CALL beginEdit(ParamID id) override { return edits.push_back({'b', id, 0}), kResultOk; }
    tresult VST3CALL performEdit(ParamID id, ParamValue v) override { return edits.push_back({'p', id, v}), kResultOk; }
    tresult VST3CALL endEdit(ParamID id) override { return edits.push_back({'e', id, 0}), kResultOk; }
    tresult VST3CALL restartComponent(int32 flags) override { return restarts.push_back(flags), kResultOk; }

    // The unit handler is an object of its own, with its own count, and the plug-in reaches it by
    // asking the component handler for IUnitHandler.
    class Units : public HostObject<IUnitHandler> {
    public:
        tresult VST3CALL notifyUnitSelection(UnitID) override { return kResultOk; }
        tresult VST3CALL notifyProgramListChange(ProgramListID list, int32 program) override {
            return changes.push_back({list, program}), kResultOk;
        }
        std::vector<std::pair<ProgramListID, int32>> changes;
    } units;

    // All three kinds share one list, so a test can check their order, such as begin, perform, end
    // for one gesture.
    std::vector<Edit> edits;
    std::vector<int32> restarts;

protected:
    void* more(const TUID iid) override {
        if (!IUnitHandler::iid.is(iid)) return nullptr;
        return static_cast<IUnitHandler*>(&units);
    }
};

// The host's run loop: timers registered by the view, fired when the test says.
class RunLoop : public HostObject<linux_ui::IRunLoop> {
public:
    // The handler is accepted but not kept, and no descriptor is watched: a view in this loop is
    // driven by its timers alone.
    tresult VST3CALL registerEventHandler(linux_ui::IEventHandler*, linux_ui::FileDescriptor) override {
        return kResultOk;
    }
    tresult VST3CALL unregisterEventHandler(linux_ui::IEventHandler*) override { return kResultOk; }
    tresult VST3CALL registerTimer(linux_ui::ITimerHandler* handler, linux_ui::TimerInterval ms) override {
        // The interval is only stored for the test to read; fire() calls each timer once, whatever
        // its interval.
        timers.push_back({handler, ms});
        return kResultOk;
    }
    tresult VST3CALL unregisterTimer(linux_ui::ITimerHandler* handler) override {
        // Only the first match goes, so a handler registered twice must be unregistered twice.
        // Returning at once also matters because the erase shifts the entries behind it.
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i].first == handler) return timers.erase(timers.begin() + static_cast<long>(i)), kResultOk;
        return kInvalidArgument;
    }
    void fire() {
        // The round runs over a copy, so onTimer may register or unregister timers without
        // upsetting the loop. A timer added meanwhile first fires in the next round, and one
        // removed meanwhile is still called in this one, so its handler must live until the round
        // ends.
        const auto now = timers;
        for (const auto& t : now) t.first->onTimer();
    }
    std::vector<std::pair<linux_ui::ITimerHandler*, linux_ui::TimerInterval>> timers;
};

class PlugFrame : public HostObject<IPlugFrame> {
public:
    // The wish is recorded and granted, but the view is not told of a new size from here; a test
    // that wants that calls the view itself.
    tresult VST3CALL resizeView(IPlugView*, ViewRect* size) override {
        if (size) resizes.push_back(*size);
        return kResultOk;
    }
    RunLoop loop;
    // Set to false, it plays a host without a run loop: the request for IRunLoop then ends in
    // kNoInterface.
    bool offersRunLoop = true;
    std::vector<ViewRect> resizes;

protected:
    void* more(const TUID iid) override {
        return offersRunLoop && linux_ui::IRunLoop::iid.is(iid) ? static_cast<linux_ui::IRunLoop*>(&loop) : nullptr;
    }
};

// A successful query adds a reference, which the caller must release. Null means no object or no
// such interface, so optional interfaces need no separate error path.
template <class Interface>
Interface* query(FUnknown* object) {
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid.bytes, &found) != kResultOk) return nullptr;
    return static_cast<Interface*>(found);
}

// A loaded module and its factory.
class Module {
public:
    // On failure it sets error and returns null. The half-made module is then destroyed, and the
    // destructor undoes just the steps that were reached.
    static std::unique_ptr<Module> load(const std::string& path, std::string& error) {
        std::unique_ptr<Module> m(new Module);
#if defined(_WIN32)
        m->handle = LoadLibraryA(path.c_str());
        if (!m->handle) return error = "cannot load " + path, nullptr;
        auto symbol = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(m->handle, name)); };
        // InitDll is optional on Windows, whereas ModuleEntry below is required.
        auto init = reinterpret_cast<InitModuleProc>(symbol("InitDll"));
        if (init && !init()) return error = "InitDll failed", nullptr;
#else
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test, and
        // RTLD_LOCAL keeps the module's symbols from later libraries.
        m->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m->handle) return error = dlerror(), nullptr;
        auto symbol = [&](const char* name) { return dlsym(m->handle, name); };
        auto entry = reinterpret_cast<ModuleEntryProc>(symbol("ModuleEntry"));
        if (!entry || !entry(m->handle)) return error = "no ModuleEntry, or it failed", nullptr;
#endif
        // Set only once the entry has succeeded, so the exit function is not called for a module
        // that never started.
        m->entered = true;
        auto factoryOf = reinterpret_cast<GetFactoryProc>(symbol("GetPluginFactory"));
        m->factory = factoryOf ? factoryOf() : nullptr;
        if (!m->factory) return error = "no GetPluginFactory, or no factory", nullptr;
        return m;
    }
    ~Module() {
        // The order matters: the factory's code lies in the module, so it is released before the
        // exit function runs and before the library is unloaded. For the same reason every
        // Instance must be gone before its Module.
        if (factory) factory->release();
#if defined(_WIN32)
        if (entered)
            if (auto exit = reinterpret_cast<InitModuleProc>(reinterpret_cast<void*>(GetProcAddress(handle, "ExitDll"))))
                exit();
        if (handle) FreeLibrary(handle);
#else
        if (entered)
            if (auto exit = reinterpret_cast<ModuleExitProc>(dlsym(handle, "ModuleExit"))) exit();
        if (handle) dlclose(handle);
#endif
    }
    // The first class of the audio module category.
    bool instrumentClass(TUID cid) {
        // The caller's cid is written only when a class is found. The copy takes sizeof(TUID), the
        // type's full size, because the parameter itself is just a pointer.
        for (int32 i = 0; i < factory->countClasses(); ++i) {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                return std::memcpy(cid, info.cid, sizeof(TUID)), true;
        }
        return false;
    }
    IPluginFactory* factory = nullptr;

private:
    Module() = default;
#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    bool entered = false;
};

// One instance of the plug-in with its interfaces, and buffers to play into.
class Instance {
public:
    // One object must be both component and edit controller here, since the controller is queried
    // from the component and not created as a second class. Any failure returns null, and the
    // destructor cleans up what was built.
    static std::unique_ptr<Instance> create(Module& module, std::string& error) {
        TUID cid;
        if (!module.instrumentClass(cid)) return error = "no audio module class", nullptr;
        std::unique_ptr<Instance> i(new Instance);
        void* object = nullptr;
        if (module.factory->createInstance(cid, IComponent::iid.bytes, &object) != kResultOk || !object)
            return error = "createInstance gave no IComponent", nullptr;
        i->component = static_cast<IComponent*>(object);
        if (i->component->initialize(nullptr) != kResultOk) return error = "initialize failed", nullptr;
        i->initialized = true;
        // Queries follow initialize. The processor and the controller are required; units and
        // mapping may stay null, so a test checks them before use.
        i->processor = query<IAudioProcessor>(i->component);
        i->controller = query<IEditController>(i->component);
        i->units = query<IUnitInfo>(i->component);
        i->mapping = query<IMidiMapping>(i->component);
        if (!i->processor || !i->controller) return error = "no IAudioProcessor or IEditController", nullptr;
        // The plug-in keeps the handler's address, which stays valid because the Instance lives on
        // the heap and the destructor withdraws the handler first.
        if (i->controller->setComponentHandler(&i->handler) != kResultOk) return error = "handler refused", nullptr;
        return i;
    }
    ~Instance() {
        // Teardown mirrors the start: processing off, inactive, handler withdrawn, terminated,
        // then the references released with the component's last. The flags skip the steps that
        // were never reached.
        if (processing) processor->setProcessing(0);
        if (active) component->setActive(0);
        if (controller) controller->setComponentHandler(nullptr);
        if (initialized) component->terminate();
        for (FUnknown* i : std::initializer_list<FUnknown*>{mapping, units, controller, processor, component})
            if (i) i->release();
    }

    // setupProcessing, setActive, setProcessing, as a host starts playing.
    bool start(double rate, int32 maxBlock) {
        // The bus arrangement (no input, one stereo output) and the setup must be given while the
        // component is inactive. Each flag is set right after its step, so after an early false
        // the destructor still undoes what took effect.
        ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
        SpeakerArrangement stereo = kStereo;
        if (processor->setBusArrangements(nullptr, 0, &stereo, 1) != kResultOk) return false;
        if (processor->setupProcessing(setup) != kResultOk) return false;
        if (component->setActive(1) != kResultOk) return false;
        active = true;
        processor->setProcessing(1);
        processing = true;
        left.assign(static_cast<size_t>(maxBlock), 0);
        right.assign(static_cast<size_t>(maxBlock), 0);
        return true;
    }

    // One block into left and right.
    tresult process(int32 frames, EventList* events = nullptr, ParamChanges* in = nullptr,
                    ParamChanges* out = nullptr, ProcessContext* context = nullptr) {
        // The buffers grow but never shrink: after start with 512, a block of 64 leaves the
        // samples from 64 on as they were, so read only the first frames of them. The resize does
        // not raise the maxBlock the plug-in was told.
        if (left.size() < static_cast<size_t>(frames)) left.resize(frames), right.resize(frames);
        float* channels[2] = {left.data(), right.data()};
        // Everything not set below stays zero, so the plug-in sees no input buses and null for
        // lists the caller left out.
        AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = events;
        data.inputParameterChanges = in;
        data.outputParameterChanges = out;
        data.processContext = context;
        const tresult result = processor->process(data);
        // The bus is local to this call, so its flags are copied out for the test: bit 0 for left,
        // bit 1 for right.
        silenceFlags = bus.silenceFlags;
        return result;
    }

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IUnitInfo* units = nullptr;
    IMidiMapping* mapping = nullptr;
    ComponentHandler handler;
    std::vector<float> left, right;
    uint64 silenceFlags = 0;

private:
    Instance() = default;
    bool initialized = false, active = false, processing = false;
};

// The text of a VST 3 string.
inline std::string text(const char16* s, size_t capacity = 128) {
    std::string out;
    // Each 16-bit unit is cut to one char, so this is right for ASCII text only. It stops at the
    // zero, or at capacity when a full field has none.
    for (size_t i = 0; i < capacity && s[i]; ++i) out += static_cast<char>(s[i]);
    return out;
}
// The bytes are widened one by one, without decoding UTF-8, so the text should be ASCII.
inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace vst3host
