// The CLAP state a host hands back: Brisklet.clap is loaded through clap_entry as a CLAP host
// loads it, and each input becomes the stream its state extension reads. An input:
//   read step u8     bytes per read call (0: as many as asked)
//   raw u8           0x01: the rest of the input is the whole stream; otherwise the stream is a
//                    valid bank, its length moved by the next i16 (cut, or zeros appended) and
//                    then patched by the (offset u16, byte u8) pairs that follow, offsets counted
//                    in units of the bank's length / 65536 so that every part of it can be reached
// Before each input the instance gets a known bank; after it, whatever was taken must save as a
// bank that reads back the same, with every value a number from 0 to 1, and the instance must
// still play finite samples.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binding/BankState.h"
#include "fuzz/FuzzInput.h"
#include "tests/clap/ClapHost.h"

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "clap_state fuzzer: %s\n", what.c_str());
    std::abort();
}

struct Stream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t step = 0;

    clap_istream_t input() {
        return {this, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                    auto& self = *static_cast<Stream*>(s->ctx);
                    uint64_t n = std::min<uint64_t>(size, self.bytes.size() - self.position);
                    if (self.step > 0) n = std::min<uint64_t>(n, self.step);
                    if (n > 0) std::memcpy(data, self.bytes.data() + self.position, n);
                    self.position += n;
                    return static_cast<int64_t>(n);
                }};
    }
    clap_ostream_t output() {
        return {this, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                    auto& self = *static_cast<Stream*>(s->ctx);
                    self.bytes.insert(self.bytes.end(), static_cast<const uint8_t*>(data),
                                      static_cast<const uint8_t*>(data) + size);
                    return static_cast<int64_t>(size);
                }};
    }
};

// The library is copied into a private folder, loaded, and the folder removed at once: it stays
// mapped for the whole run, its settings file can be neither read nor written, and nothing is
// left behind even by a crash.
claphost::Host& instance() {
    static std::unique_ptr<claphost::Library> library;
    static std::unique_ptr<claphost::Host> host;
    if (host) return *host;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("brisklet-fuzz-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "Brisklet.clap").string();
    fs::copy_file(BRISKLET_CLAP_FILE, path, fs::copy_options::overwrite_existing);
    library = std::make_unique<claphost::Library>(path);
    fs::remove_all(folder);
    if (library->entry == nullptr) broken("cannot load " + std::string(BRISKLET_CLAP_FILE) + ": " + library->error);
    host = std::make_unique<claphost::Host>(*library);
    host->offerLog = true;  // the refusals go to the host's log, not to the fuzzer's output
    if (!host->create() || !host->activate(44100, 256) || !host->startProcessing()) broken("cannot start an instance");
    return *host;
}

const std::vector<uint8_t>& knownBank() {
    static const std::vector<uint8_t> blob = [] {
        binding::Bank bank;
        bank.current = 3;
        for (int k = 0; k < binding::kProgramCount; ++k) {
            std::snprintf(bank.programs[k].name, binding::kNameSize, "P%d", k);
            for (int i = 0; i < binding::kParamCount; ++i)
                bank.programs[k].values[i] = static_cast<float>((k + 3 * i) % 17) / 16.0f;
        }
        return binding::encodeBank(bank);
    }();
    return blob;
}

bool load(claphost::Host& h, Stream& s) {
    const clap_istream_t in = s.input();
    return h.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->load(h.plugin, &in);
}

std::vector<uint8_t> save(claphost::Host& h) {
    Stream s;
    const clap_ostream_t out = s.output();
    if (!h.extension<clap_plugin_state_t>(CLAP_EXT_STATE)->save(h.plugin, &out)) broken("save failed");
    return s.bytes;
}

Stream streamFrom(FuzzInput& in) {
    Stream s;
    s.step = in.take<uint8_t>();
    if (in.take<uint8_t>() == 0x01) {
        while (!in.empty()) s.bytes.push_back(in.take<uint8_t>());
        return s;
    }
    s.bytes = knownBank();
    const int16_t moved = in.take<int16_t>();
    s.bytes.resize(static_cast<size_t>(std::max<long>(0, static_cast<long>(s.bytes.size()) + moved)));
    while (!in.empty() && !s.bytes.empty()) {
        const size_t offset = size_t{in.take<uint16_t>()} * s.bytes.size() / 65536;
        s.bytes[offset] = in.take<uint8_t>();
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    claphost::Host& h = instance();
    Stream known{knownBank()};
    if (!load(h, known)) broken("the known bank was refused");
    h.logged.clear();

    FuzzInput in(data, size);
    Stream s = streamFrom(in);
    const bool taken = load(h, s);
    const std::vector<uint8_t> saved = save(h);
    binding::Bank bank;
    std::string reason;
    if (!binding::decodeBank(saved.data(), saved.size(), bank, reason)) broken("the saved bank does not read back: " + reason);
    if (!taken && saved != knownBank()) broken("a refused stream changed the bank");
    for (const binding::Program& program : bank.programs) {
        if (std::memchr(program.name, 0, binding::kNameSize) == nullptr) broken("a saved name has no terminator");
        for (float v : program.values)
            if (!(v >= 0.0f && v <= 1.0f)) broken("a saved value outside 0..1");
    }
    Stream again{saved};
    if (!load(h, again) || save(h) != saved) broken("the saved bank does not restore as it was");

    h.events.add(claphost::note(CLAP_EVENT_NOTE_ON, 0, 60, 1));
    h.process(256);
    for (uint32_t i = 0; i < 256; ++i)
        if (!std::isfinite(h.left[i]) || !std::isfinite(h.right[i])) broken("a non-finite sample after a load");
    h.events.add(claphost::note(CLAP_EVENT_NOTE_OFF, 0, -1, 0));
    h.process(256);
    return 0;
}
