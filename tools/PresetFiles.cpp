/*
 * Converts VST 2 programs and banks to preset bytes and back, reads and writes the files, and
 * copies the same data in and out of a live plug-in. A PresetIdentity taken from the host fixes
 * the parameter count, and so the byte size of a program, for writing and parsing alike. The
 * parsers build their result in a local and move it to the caller at the end. They report failures
 * as sentence endings, and outer layers put the program number or file name in front. On the
 * plug-in side, a program is selected before its values are read or set.
 */
#include "tools/PresetFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/HostQueries.h"

namespace {

constexpr size_t kNameField = 28;                       // bytes of a program's name in a file
constexpr size_t kProgramHeader = 28 + kNameField;      // to the first value
constexpr size_t kBankHeader = 28 + 128;                // to the first program
constexpr size_t kMaxName = kVstMaxProgNameLen - 1;     // characters the plug-in keeps
constexpr int32_t kChunkMagic = fourCharCode('C', 'c', 'n', 'K');
constexpr int32_t kProgramMagic = fourCharCode('F', 'x', 'C', 'k');
constexpr int32_t kBankMagic = fourCharCode('F', 'x', 'B', 'k');
constexpr int32_t kOpaqueProgramMagic = fourCharCode('F', 'P', 'C', 'h');
constexpr int32_t kOpaqueBankMagic = fourCharCode('F', 'B', 'C', 'h');

// Shifts the high byte out first, so 348 (0x0000015C) becomes 00 00 01 5C whatever the machine's
// own byte order.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
// Copies the float's bits instead of converting its value: 1.0f goes out as 3F 80 00 00.
void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(out, v);
}
// Has no bounds check: the caller must know that four bytes exist at this offset. Each byte is
// widened to unsigned before the shift, so a high byte of 0x80 or more does not overflow a signed
// int.
uint32_t get32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 | uint32_t(in[at + 3]);
}
float getFloat(const std::vector<uint8_t>& in, size_t at) {
    const uint32_t v = get32(in, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
std::string fourCC(uint32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(v >> shift);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// With 10 parameters a program takes 56 + 40 = 96 bytes. The size field in its header leaves out
// the magic and itself, so it holds 88.
size_t programSize(int params) { return kProgramHeader + 4 * static_cast<size_t>(params); }

void putProgram(std::vector<uint8_t>& out, const PresetProgram& p, const PresetIdentity& id) {
    put32(out, kChunkMagic);
    put32(out, static_cast<uint32_t>(programSize(id.params) - 8));
    put32(out, kProgramMagic);
    put32(out, 1);  // format version
    put32(out, static_cast<uint32_t>(id.id));
    put32(out, static_cast<uint32_t>(id.version));
    put32(out, static_cast<uint32_t>(id.params));
    char name[kNameField] = {};
    // The zeroed buffer and the cap at kMaxName leave at least one zero after the name. kMaxName
    // has to stay below kNameField for that to hold.
    std::memcpy(name, p.name.data(), std::min(p.name.size(), kMaxName));
    out.insert(out.end(), name, name + kNameField);
    // Missing values are written as 0 and surplus ones are dropped, so the record has the length
    // its size field announced.
    for (int i = 0; i < id.params; ++i) putFloat(out, i < static_cast<int>(p.values.size()) ? p.values[i] : 0.0f);
}

// The checks every file shares: the chunk magic and the form, then a size that is the file's.
bool checkForm(const std::vector<uint8_t>& in, size_t at, int32_t magic, int32_t opaque, const char* what,
               std::string& error) {
    // Each failure uses the comma operator: it assigns the message, then returns false. This
    // length test comes first because the fields read here and by the callers, up to offset 27,
    // have no check of their own.
    if (in.size() - at < 28) return error = "is too short for a VST 2 " + std::string(what), false;
    if (get32(in, at) != static_cast<uint32_t>(kChunkMagic))
        return error = "is not a VST 2 " + std::string(what) + " (it starts with '" + fourCC(get32(in, at)) +
                       "', not 'CcnK')",
               false;
    const uint32_t form = get32(in, at + 8);
    if (form == static_cast<uint32_t>(opaque))
        return error = "holds a plug-in's own data ('" + fourCC(form) + "'), which Brisklet does not read", false;
    if (form != static_cast<uint32_t>(magic))
        return error = "is not a VST 2 " + std::string(what) + " (its form is '" + fourCC(form) + "', not '" +
                       fourCC(magic) + "')",
               false;
    return true;
}

// Extra bytes after size are accepted, since a program inside a bank is followed by the next one.
// Callers with a whole file test for trailing bytes themselves.
bool checkSize(const std::vector<uint8_t>& in, size_t at, size_t size, std::string& error) {
    if (in.size() - at < size)
        return error = "is cut short (" + std::to_string(in.size() - at) + " bytes of " + std::to_string(size) + ")",
               false;
    // The message adds 8 as a 64-bit number, so a header that claims 0xFFFFFFFF bytes does not
    // wrap round to a small size.
    if (get32(in, at + 4) != size - 8)
        return error = "has the wrong size in its header (" + std::to_string(get32(in, at + 4) + 8ull) +
                       " bytes, not " + std::to_string(size) + ")",
               false;
    return true;
}

bool checkPlugin(const std::vector<uint8_t>& in, size_t at, const PresetIdentity& id, std::string& error) {
    const uint32_t fxid = get32(in, at + 16);
    if (fxid != static_cast<uint32_t>(id.id))
        return error = "is for another plug-in (ID '" + fourCC(fxid) + "', not '" + fourCC(id.id) + "')", false;
    return true;
}

bool parseProgramAt(const std::vector<uint8_t>& in, size_t at, const PresetIdentity& id, PresetProgram& out,
                    std::string& error) {
    if (!checkForm(in, at, kProgramMagic, kOpaqueProgramMagic, "program", error)) return false;
    // Compared before the size, so a file with another parameter count gets this message and not
    // one about its length.
    if (get32(in, at + 24) != static_cast<uint32_t>(id.params))
        return error = "holds " + std::to_string(get32(in, at + 24)) + " parameters, not " + std::to_string(id.params),
               false;
    if (!checkSize(in, at, programSize(id.params), error) || !checkPlugin(in, at, id, error)) return false;
    PresetProgram p;
    const char* name = reinterpret_cast<const char*>(&in[at + 28]);
    // The name may fill its field without a terminating zero, so the search for the end stops at
    // kNameField.
    p.name.assign(name, strnlen(name, kNameField));
    if (p.name.size() > kMaxName) p.name.resize(kMaxName);
    for (int i = 0; i < id.params; ++i) {
        const float v = getFloat(in, at + kProgramHeader + 4 * static_cast<size_t>(i));
        // NaN is refused before the clamp because fmax would pick the other operand and quietly
        // turn it into 0. Infinities pass this test and are clamped to 0 or 1.
        if (std::isnan(v)) return error = "has a value that is not a number (parameter " + std::to_string(i) + ")", false;
        p.values.push_back(std::fmin(std::fmax(v, 0.0f), 1.0f));
    }
    out = std::move(p);
    return true;
}

bool readBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read '" + path + "'", false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading through the iterators ends in the same way at the end of the file and at an error;
    // bad() tells the error apart.
    if (in.bad()) return error = "cannot read '" + path + "'", false;
    return true;
}

// One batch of calls that the plug-in leaves out of its trace, named in the one line it writes.
class QuietBatch {
public:
    // Opens the batch with value 1; the destructor closes it with value 0 and the text for the
    // trace. Host and text are held by reference and pointer, so both must outlive the object.
    QuietBatch(const PluginHost& host, const char* what) : host(host), what(what) {
        host.dispatch(effVendorSpecific, kVendorQuietTrace, 1);
    }
    ~QuietBatch() { host.dispatch(effVendorSpecific, kVendorQuietTrace, 0, const_cast<char*>(what)); }

private:
    const PluginHost& host;
    const char* what;
};

PresetProgram currentValues(const PluginHost& host, std::string name) {
    AEffect* e = host.effect();
    PresetProgram p{std::move(name), {}};
    for (int i = 0; i < e->numParams; ++i) p.values.push_back(e->getParameter(e, i));
    return p;
}

// Acts on whichever program is selected. Parameters beyond the stored values keep what they had.
void setCurrentValues(const PluginHost& host, const PresetProgram& p) {
    AEffect* e = host.effect();
    for (int i = 0; i < e->numParams && i < static_cast<int>(p.values.size()); ++i) e->setParameter(e, i, p.values[i]);
    char name[kVstMaxProgNameLen] = {};
    std::memcpy(name, p.name.data(), std::min(p.name.size(), kMaxName));
    host.dispatch(effSetProgramName, 0, 0, name);
}

}  // namespace

PresetIdentity presetIdentity(const PluginHost& host) {
    const AEffect* e = host.effect();
    return {e->uniqueID, e->version, e->numParams, e->numPrograms};
}

std::vector<uint8_t> fxpBytes(const PresetProgram& program, const PresetIdentity& identity) {
    std::vector<uint8_t> out;
    putProgram(out, program, identity);
    return out;
}

std::vector<uint8_t> fxbBytes(const PresetBank& bank, const PresetIdentity& identity) {
    std::vector<uint8_t> out;
    const size_t count = bank.programs.size();
    put32(out, kChunkMagic);
    // Two programs of 10 parameters give 156 + 2 * 96 = 348 bytes, and the field holds 340.
    put32(out, static_cast<uint32_t>(kBankHeader + count * programSize(identity.params) - 8));
    put32(out, kBankMagic);
    put32(out, 2);  // format version: 2 keeps the current program
    put32(out, static_cast<uint32_t>(identity.id));
    put32(out, static_cast<uint32_t>(identity.version));
    put32(out, static_cast<uint32_t>(count));
    put32(out, static_cast<uint32_t>(bank.current));
    // Eight fields take 32 bytes, so this adds 124 zeros and the first program starts at offset
    // 156.
    out.resize(kBankHeader, 0);  // reserved
    for (const PresetProgram& p : bank.programs) putProgram(out, p, identity);
    return out;
}

bool parseFxp(const std::vector<uint8_t>& bytes, const PresetIdentity& identity, PresetProgram& out,
              std::string& error) {
    PresetProgram program;
    if (!parseProgramAt(bytes, 0, identity, program, error)) return false;
    // parseProgramAt has already established that at least programSize bytes exist, so the
    // subtraction in the message cannot wrap.
    if (bytes.size() != programSize(identity.params))
        return error = "has " + std::to_string(bytes.size() - programSize(identity.params)) +
                       " bytes after the program",
               false;
    out = std::move(program);
    return true;
}

bool parseFxb(const std::vector<uint8_t>& bytes, const PresetIdentity& identity, PresetBank& out, std::string& error) {
    if (!checkForm(bytes, 0, kBankMagic, kOpaqueBankMagic, "bank", error)) return false;
    // The count is bounded before it enters the size calculation, so a huge number in the file is
    // rejected here and does not drive the arithmetic or the loop.
    const uint32_t count = get32(bytes, 24);
    if (count == 0 || count > static_cast<uint32_t>(identity.programs))
        return error = "holds " + std::to_string(count) + " programs; Brisklet has room for 1 to " +
                       std::to_string(identity.programs),
               false;
    const size_t size = kBankHeader + count * programSize(identity.params);
    if (!checkSize(bytes, 0, size, error) || !checkPlugin(bytes, 0, identity, error)) return false;
    if (bytes.size() != size) return error = "has " + std::to_string(bytes.size() - size) + " bytes after the bank", false;
    const uint32_t version = get32(bytes, 12);
    if (version != 1 && version != 2) return error = "is a bank of format version " + std::to_string(version), false;
    PresetBank bank;
    // A version 1 bank has no current program, so what stands at offset 28 is ignored and 0 is
    // used. A stored number of 2^31 or more turns negative in the cast and is caught by the next
    // test.
    bank.current = version >= 2 ? static_cast<int>(get32(bytes, 28)) : 0;
    if (bank.current < 0 || bank.current >= static_cast<int>(count))
        return error = "chooses program " + std::to_string(get32(bytes, 28)) + " of " + std::to_string(count), false;
    for (uint32_t i = 0; i < count; ++i) {
        PresetProgram p;
        // The bank's own header does not vouch for its programs: each one passes the full form,
        // count, size and ID checks again.
        if (!parseProgramAt(bytes, kBankHeader + i * programSize(identity.params), identity, p, error)) {
            error = "program " + std::to_string(i) + " " + error;
            return false;
        }
        bank.programs.push_back(std::move(p));
    }
    out = std::move(bank);
    return true;
}

// Read errors already contain the path, so it is added to parse errors alone. In the bank reader
// the layers join up as "'a.fxb' program 3 holds 5 parameters, not 10".
bool readFxpFile(const std::string& path, const PresetIdentity& identity, PresetProgram& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readBytes(path, bytes, error)) return false;
    if (parseFxp(bytes, identity, out, error)) return true;
    error = "'" + path + "' " + error;
    return false;
}

bool readFxbFile(const std::string& path, const PresetIdentity& identity, PresetBank& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readBytes(path, bytes, error)) return false;
    if (parseFxb(bytes, identity, out, error)) return true;
    error = "'" + path + "' " + error;
    return false;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // The temporary file sits in the target's folder because rename cannot cross file systems. The
    // process ID keeps two processes that save the same path from sharing it.
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    // write may take fewer bytes than offered, so the loop continues from where it stopped. A
    // result of 0 or less ends it as a failure.
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // On the disk before the name moves, so a power cut leaves the old file or the new one.
    ok = ok && ::fsync(fd) == 0;
    // close stands to the left of && so that the descriptor is released even when an earlier step
    // failed.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // The message is built before unlink, which could change errno.
        error = "cannot write '" + path + "': " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. The trailing slash is kept so that
    // "/b.fxb" gives "/" and not an empty name. The new file is already in place here, so a
    // failure in this part does not change the result.
    const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

PresetProgram readCurrentProgram(const PluginHost& host) {
    QuietBatch quiet(host, "read the current program");
    // The return value is complete before quiet is destroyed, so these calls fall inside the
    // batch.
    return currentValues(host, queryText(host, effGetProgramName));
}

PresetBank readBank(const PluginHost& host) {
    QuietBatch quiet(host, "read the bank");
    PresetBank bank;
    // Remembered before the loop moves the selection, and selected again after it.
    bank.current = static_cast<int>(host.dispatch(effGetProgram));
    for (int p = 0; p < host.effect()->numPrograms; ++p) {
        host.dispatch(effSetProgram, 0, p);
        bank.programs.push_back(currentValues(host, programName(host, p)));
    }
    host.dispatch(effSetProgram, 0, bank.current);
    return bank;
}

std::vector<std::string> readProgramNames(const PluginHost& host) {
    QuietBatch quiet(host, "read the program names");
    std::vector<std::string> names;
    for (int p = 0; p < host.effect()->numPrograms; ++p) names.push_back(programName(host, p));
    return names;
}

void writeCurrentProgram(const PluginHost& host, const PresetProgram& program) {
    QuietBatch quiet(host, "wrote a program");
    setCurrentValues(host, program);
}

void writeBank(const PluginHost& host, const PresetBank& bank) {
    QuietBatch quiet(host, "wrote the bank");
    // Surplus programs in the bank are dropped, and a shorter bank leaves the plug-in's remaining
    // programs as they were.
    for (size_t p = 0; p < bank.programs.size() && p < static_cast<size_t>(host.effect()->numPrograms); ++p) {
        host.dispatch(effSetProgram, 0, static_cast<VstIntPtr>(p));
        setCurrentValues(host, bank.programs[p]);
    }
    host.dispatch(effSetProgram, 0, bank.current);
}

std::string presetDataFolder() {
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/Brisklet";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/Brisklet";
    return {};
}

std::string savedBankPath(const PresetIdentity& identity) {
    const std::string folder = presetDataFolder();
    // Without this test the result would be "/bank.fxb" in the root folder. An empty path tells
    // the caller that there is no place to save.
    if (folder.empty()) return {};
    if (identity.id == fourCharCode('B', 'K', 'L', '1')) return folder + "/bank.fxb";
    char name[32];
    // The ID is printed as eight hexadecimal digits, so 'ABCD' gives bank-41424344.fxb. The text
    // needs 19 bytes with its terminator.
    std::snprintf(name, sizeof name, "/bank-%08X.fxb", static_cast<unsigned>(identity.id));
    return folder + name;
}
