// Reads a fuzz input front to back: little-endian numbers and byte strings, zeros once the input is
// used up. Front to back, so that an input can be written by hand (fuzz/make_corpus.py does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : at(data), left(size) {}

    bool empty() const { return left == 0; }

    template <typename T>
    T take() {
        T value{};
        const size_t n = sizeof(T) < left ? sizeof(T) : left;
        if (n > 0) std::memcpy(&value, at, n);
        at += n;
        left -= n;
        return value;
    }
    // A byte count, then that many bytes (fewer when the input ends first).
    std::string bytes() {
        size_t n = take<uint8_t>();
        if (n > left) n = left;
        std::string text(reinterpret_cast<const char*>(at), n);
        at += n;
        left -= n;
        return text;
    }

private:
    const uint8_t* at;  // next byte
    size_t left;        // bytes from at to the end
};
