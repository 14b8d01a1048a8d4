// Private profile (INI) files with the Windows meaning: "[section]" headers and "key=value" lines,
// section and key names compared without regard to case, the first matching section and key win.
// Writing changes only the one line concerned and keeps every other byte of the file.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/win32.h"

namespace {

// What was read: the whole file, or absent, or present but unreadable.
enum class ReadResult { ok, absent, failed };

ReadResult readFile(const char* fileName, std::string& content) {
    content.clear();
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) return errno == ENOENT ? ReadResult::absent : ReadResult::failed;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
    const bool failed = std::ferror(file);
    std::fclose(file);
    return failed ? ReadResult::failed : ReadResult::ok;
}

bool writeFile(const char* fileName, const std::string& content) {
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One line of the file, its terminator included.
struct Line {
    size_t start;   // offset of the first character
    size_t length;  // bytes up to and including "\n" (none on an unterminated last line)
};

// The line's terminator: "\r\n", "\n" or nothing.
std::string_view ending(const std::string& content, const Line& line) {
    const std::string_view text = std::string_view(content).substr(line.start, line.length);
    if (text.ends_with("\r\n")) return "\r\n";
    return text.ends_with('\n') ? "\n" : "";
}

std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    for (size_t start = 0; start < content.size();) {
        const size_t newline = content.find('\n', start);
        const size_t end = newline == std::string::npos ? content.size() : newline + 1;
        lines.push_back({start, end - start});
        start = end;
    }
    return lines;
}

// Where a section and a key sit in the file.
struct Place {
    int header = -1;           // line of the section's header, -1 when absent
    int end = -1;              // line just after the section's last line
    int lastFilled = -1;       // line just after the section's last non-blank line (new keys go here)
    int key = -1;              // line of the key, -1 when absent
    std::string_view keyName;  // the key as spelled in the file
    std::string_view value;    // its value, surrounding blanks removed
};

Place locate(const std::string& content, const std::vector<Line>& lines, std::string_view section,
             std::string_view key) {
    Place place;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string_view text = trim(std::string_view(content).substr(lines[i].start, lines[i].length));
        const bool isHeader = !text.empty() && text.front() == '[';
        if (place.header >= 0 && isHeader) break;  // the section ends at the next header
        if (isHeader) {
            const size_t close = text.find(']');
            const std::string_view name = trim(text.substr(1, close == std::string_view::npos ? close : close - 1));
            if (sameName(name, section)) place.header = i;
        }
        if (place.header < 0) continue;
        place.end = i + 1;
        if (!text.empty()) place.lastFilled = i + 1;
        if (isHeader || place.key >= 0 || text.empty() || text.front() == ';') continue;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = trim(text.substr(0, equals));
        if (sameName(name, key)) {
            place.key = i;
            place.keyName = name;
            place.value = trim(text.substr(equals + 1));
        }
    }
    return place;
}

// Decimal integer with optional sign; stops at the first other character; wraps like a UINT.
UINT parseInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    UINT value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + UINT(text[i] - '0');
    return negative ? 0u - value : value;
}

// Changes content as writing one key does: a null value removes the key, a null key the whole
// section. Returns false when there is nothing to write (no section name).
bool update(std::string& content, LPCSTR section, LPCSTR key, LPCSTR value) {
    if (!section) return false;
    const std::vector<Line> lines = splitLines(content);
    const Place place = locate(content, lines, section, key ? key : "");
    // New lines end like the file's first line does.
    const std::string newline = !lines.empty() && ending(content, lines[0]) == "\r\n" ? "\r\n" : "\n";
    auto offset = [&](int line) { return line < static_cast<int>(lines.size()) ? lines[line].start : content.size(); };
    // The text before line `at`, terminated if the line before it has no line end.
    auto prefix = [&](int at) {
        std::string text = content.substr(0, offset(at));
        if (!text.empty() && text.back() != '\n') text += newline;
        return text;
    };

    if (!key) {
        if (place.header >= 0) content = content.substr(0, offset(place.header)) + content.substr(offset(place.end));
    } else if (!value) {
        if (place.key >= 0) content = content.substr(0, offset(place.key)) + content.substr(offset(place.key + 1));
    } else if (place.key >= 0) {
        const Line& line = lines[place.key];
        content = content.substr(0, line.start) + std::string(place.keyName) + "=" + value +
                  std::string(ending(content, line)) + content.substr(line.start + line.length);
    } else if (place.header >= 0) {
        content = prefix(place.lastFilled) + key + "=" + value + newline + content.substr(offset(place.lastFilled));
    } else {
        content = prefix(static_cast<int>(lines.size())) + "[" + section + "]" + newline + key + "=" + value + newline;
    }
    return true;
}

}  // namespace

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    INT value = defaultValue;
    platform::readProfileInts(section, &key, &defaultValue, &value, 1, fileName);
    return static_cast<UINT>(value);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    std::string content;
    if (!fileName || readFile(fileName, content) == ReadResult::failed) return 0;
    const std::string before = content;
    if (!update(content, section, key, value)) return 0;
    // A file that already reads so is left alone: nothing to write, nothing to fail.
    return content == before || writeFile(fileName, content) ? 1 : 0;
}

void platform::readProfileInts(LPCSTR section, const LPCSTR* keys, const INT* defaults, INT* values, int count,
                               LPCSTR fileName) {
    for (int i = 0; i < count; ++i) values[i] = defaults[i];
    std::string content;
    if (!section || !fileName || readFile(fileName, content) != ReadResult::ok) return;
    const std::vector<Line> lines = splitLines(content);
    for (int i = 0; i < count; ++i) {
        if (!keys[i]) continue;
        const Place place = locate(content, lines, section, keys[i]);
        if (place.key >= 0) values[i] = static_cast<INT>(parseInt(place.value));
    }
}

BOOL platform::writeProfileStrings(LPCSTR section, const LPCSTR* keys, const LPCSTR* values, int count,
                                   LPCSTR fileName) {
    std::string content;
    if (!section || !fileName || readFile(fileName, content) == ReadResult::failed) return 0;
    const std::string before = content;
    for (int i = 0; i < count; ++i)
        if (keys[i]) update(content, section, keys[i], values[i]);
    return content == before || writeFile(fileName, content) ? 1 : 0;
}
