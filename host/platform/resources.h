// The table of resources compiled into a module (brisklet_resources, generated from
// resources/resources.cmake). FindResourceA searches it when asked for the module that holds it.
#pragma once

#include <cstdint>

namespace platform {

struct Resource {
    const char* type;            // type name ("FXP") or integer type (RT_BITMAP); null in the closing entry
    uint16_t id;                 // integer resource id (MAKEINTRESOURCEA)
    const unsigned char* bytes;  // the file's bytes
    uint32_t size;               // byte count
};

// embeddedResourceCount entries, then one closing entry whose type is null.
extern const Resource embeddedResources[];
extern const uint32_t embeddedResourceCount;

}  // namespace platform
