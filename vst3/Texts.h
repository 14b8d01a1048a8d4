// Texts and byte streams as VST 3 passes them: 16-bit character strings of fixed capacity, and the
// host's IBStream, which may hand over fewer bytes per call than asked for.
#pragma once

#include <string>

#include "host/vst3/base.h"

namespace brisklet_vst3 {

// Writes text (Latin-1, as the instrument's texts are) into a string of capacity characters,
// terminated, cut where it does not fit.
inline void toChar16(const std::string& text, vst3::char16* out, size_t capacity = 128) {
    if (out == nullptr || capacity == 0) return;
    size_t i = 0;
    for (; i + 1 < capacity && i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[i] = 0;
}

// A host's string, read no further than capacity characters; characters beyond Latin-1 become '?'.
inline std::string fromChar16(const vst3::char16* in, size_t capacity = 128) {
    std::string text;
    for (size_t i = 0; in != nullptr && i < capacity && in[i] != 0; ++i)
        text += in[i] < 256 ? static_cast<char>(in[i]) : '?';
    return text;
}

// Reads up to size bytes; returns how many arrived before the stream ended or failed.
inline size_t readFully(vst3::IBStream* stream, void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const size_t ask = size - got < 65536 ? size - got : 65536;
        vst3::int32 n = 0;
        if (stream->read(static_cast<char*>(data) + got, static_cast<vst3::int32>(ask), &n) != vst3::kResultOk) break;
        if (n <= 0 || static_cast<size_t>(n) > ask) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// Writes all size bytes; false when the stream took fewer.
inline bool writeFully(vst3::IBStream* stream, const void* data, size_t size) {
    size_t put = 0;
    while (put < size) {
        const size_t give = size - put < 65536 ? size - put : 65536;
        vst3::int32 n = 0;
        if (stream->write(const_cast<char*>(static_cast<const char*>(data)) + put, static_cast<vst3::int32>(give), &n) !=
            vst3::kResultOk)
            return false;
        if (n <= 0 || static_cast<size_t>(n) > give) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace brisklet_vst3
