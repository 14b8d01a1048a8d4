// A film-strip knob that, while dragged, shows a popup slider and a value readout beside it.
// Right or up raises the value, 200 pixels for the whole range (300 with Shift); an "S" display
// spec makes it snap; Ctrl+click restores the default.
#pragma once

#include <atomic>

#include "host/gui/vstgui.h"

class CPopupKnob : public CKnob {
public:
    // style bit 0: horizontal strip and popup slider; bit 1: popup right of the knob, not below.
    CPopupKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t frames, int32_t pitch,
               CBitmap* strip, int32_t trackId, int32_t handleId, const CPoint& stripOffset,
               const char* displaySpec, int32_t style);
    ~CPopupKnob() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, int32_t buttons = -1) override;

    // The spec may be switched from any thread; a drag keeps the one it started with.
    void setDisplaySpec(const char* spec) { displaySpec.store(spec, std::memory_order_relaxed); }
    const char* getDisplaySpec() const { return displaySpec.load(std::memory_order_relaxed); }
    // Top-left of the strip area that draw shows for the current value.
    CPoint sourceOffset() const;
    // Where a drag's popup slider and readout go, for the frame's size.
    void popupRects(const CRect& frameSize, CRect& slider, CRect& readout) const;

private:
    std::atomic<const char*> displaySpec;  // readout text and steps
    CBitmap* popupTrack;                   // owned: the popup slider's background
    CBitmap* popupHandle;                  // owned: the popup slider's handle
    CBitmap* readoutGround;                // owned: behind the readout (bitmap 131)
    int32_t steps = 0;                     // of the display spec, read at every mouse-down
    int32_t style;                         // bits as above
    int32_t frames;                        // in the strip
    int32_t pitch;                         // pixels from one frame to the next
};
