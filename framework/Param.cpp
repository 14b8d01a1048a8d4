/*
 * Loads a live parameter record from its static table row, starting the current value at the
 * default.
 */
#include "framework/Param.h"

#include <cstring>

void Param::fillFrom(const ParamDesc& desc) {
    kind = desc.kind;
    x = desc.x;
    y = desc.y;
    std::strncpy(name, desc.name ? desc.name : "", sizeof name - 1);
    // strncpy adds no terminator when the source fills its limit, so longer names are cut at 31
    // characters.
    name[sizeof name - 1] = 0;
    displaySpec = desc.displaySpec;
    value.store(desc.defaultValue, std::memory_order_relaxed);
    defaultValue = desc.defaultValue;
    bitmap1 = desc.bitmap1;
    bitmap2 = desc.bitmap2;
    bitmap3 = desc.bitmap3;
    width = desc.width;
    height = desc.height;
    framePitch = desc.framePitch;
    extra = desc.extra;
    stepCount = desc.stepCount;
    stripOffsetX = desc.stripOffsetX;
    stripOffsetY = desc.stripOffsetY;
}
