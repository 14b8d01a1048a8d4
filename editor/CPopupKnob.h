// A film-strip knob that, while dragged, shows a popup slider and a value readout beside it.
// Right or up raises the value, 200 pixels for the whole range (300 with Shift); an "S" display
// spec makes it snap; Ctrl+click restores the default.
#pragma once

#include <atomic>

#include "host/gui/vstgui.h"

class CPopupKnob : public CKnob {
public:
    // Style bits.
    enum : int32_t {
        kHorizontalStrip = 1,  // horizontal strip and popup slider, else vertical
        kPopupBeside = 2,      // popup right of the knob, else below it
    };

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
    // A drag's popup slider and readout, on the frame while the button is down.
    struct Popup {
        CSlider* slider;
        CParamDisplay* readout;
    };
    Popup openPopup(CDrawContext* context, const char* spec);
    // Moves the value with the cursor until the left button is let go.
    void followPointer(CDrawContext* context, const CPoint& start, int32_t buttons, const Popup& popup);
    // Stores value clamped and snapped; reports a change and shows it in the popup.
    void moveTo(CDrawContext* context, float value, const Popup& popup);
    void closePopup(CDrawContext* context, const Popup& popup);
    // Value change per pixel of movement for these buttons: the range in 200 pixels, finer by
    // the zoom factor with Shift.
    float pixelRate(int32_t buttons) const;

    std::atomic<const char*> displaySpec;  // readout text and steps
    CBitmap* popupTrack;                   // owned: the popup slider's background
    CBitmap* popupHandle;                  // owned: the popup slider's handle
    CBitmap* readoutGround;                // owned: behind the readout (kReadoutGroundBitmap)
    int32_t steps = 0;                     // of the display spec, read at every mouse-down
    int32_t style;                         // bits as above
    int32_t frames;                        // in the strip
    int32_t pitch;                         // pixels from one frame to the next
};
