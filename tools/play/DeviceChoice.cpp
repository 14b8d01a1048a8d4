/*
 * Finds a list entry by index first, and by text only when the input is no number.
 */
#include "tools/play/DeviceChoice.h"

#include <algorithm>
#include <cctype>
#include <charconv>

int chooseDevice(const std::vector<std::string>& names, const std::string& numberOrName) {
    int number = -1;
    const char* first = numberOrName.data();
    const char* last = first + numberOrName.size();
    const auto [end, ec] = std::from_chars(first, last, number);
    // A number through to its end is an index and nothing else: "7" with three names gives -1,
    // while "2i2" goes on to the name search.
    if (ec == std::errc() && end == last)
        return number >= 0 && number < static_cast<int>(names.size()) && !names[number].empty() ? number : -1;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    const std::string wanted = lower(numberOrName);
    // An empty text is part of every name and would pick the first.
    if (wanted.empty()) return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && lower(names[i]).find(wanted) != std::string::npos) return static_cast<int>(i);
    return -1;
}
