// A program of the factory list, for a plug-in linked into a test or benchmark program. The
// plug-in finds its factory images in the shared object it is loaded from; linked statically it
// finds none, so the image is taken from the embedded table here and set parameter by parameter,
// as a host loads a program file.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/PluginBase.h"
#include "framework/Program.h"
#include "host/platform/resources.h"

namespace support {

// Selects program k and gives it the parameter values of its factory image (big-endian floats from
// offset 56). Returns false when the table has no image for it.
inline bool loadFactoryProgram(PluginBase& plugin, int32_t k) {
    plugin.setProgram(k);
    for (const platform::Resource* r = platform::embeddedResources; r->type; ++r) {
        if (std::strcmp(r->type, "FXP") != 0 || r->id != factoryPrograms[k].resourceId) continue;
        for (int32_t i = 0; i < plugin.getParamCount(); ++i) {
            const unsigned char* b = r->bytes + 56 + 4 * i;
            const uint32_t bits = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
            float value;
            std::memcpy(&value, &bits, sizeof value);
            plugin.setParameter(i, value);
        }
        return true;
    }
    return false;
}

}  // namespace support
