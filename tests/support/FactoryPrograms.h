// A program of the factory list, for a plug-in linked into a test or benchmark program. The
// plug-in finds its factory images in the module named after it; linked into a program it finds
// none, so the image is taken from the program's own resources here (the embedded table on Linux,
// the resources windres compiled in on Windows) and set parameter by parameter, as a host loads a
// program file.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/PluginBase.h"
#include "framework/Program.h"
#include "host/platform/win32.h"

namespace support {

// Selects program k and gives it the parameter values of its factory image (big-endian floats from
// offset 56). Returns false when the program has no such image.
inline bool loadFactoryProgram(PluginBase& plugin, int32_t k) {
    plugin.setProgram(k);
    const HMODULE module = currentModuleInstance();
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(factoryPrograms[k].resourceId), "FXP");
    const auto* image =
        resource ? static_cast<const unsigned char*>(LockResource(LoadResource(module, resource))) : nullptr;
    if (!image || SizeofResource(module, resource) < 56u + 4u * plugin.getParamCount()) return false;
    for (int32_t i = 0; i < plugin.getParamCount(); ++i) {
        const unsigned char* b = image + 56 + 4 * i;
        const uint32_t bits = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
        float value;
        std::memcpy(&value, &bits, sizeof value);
        plugin.setParameter(i, value);
    }
    return true;
}

}  // namespace support
