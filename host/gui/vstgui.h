// Our small GUI toolkit: a frame of controls drawn from bitmaps into the frame's image and, inside
// a host, shown in a child window of the host's. It offers the classes and operations the editor
// uses and no more. Everything runs on the GUI thread, except CControl::setValue, which another
// thread may call (the value is a relaxed atomic; drawing waits for the next idle).
//
// The classes here are portable. Three things come from the backend folders that the build
// chooses: the frame's image (CFrameImage) and the drawing into it (CDrawContext's drawing
// calls) from the drawing backend, and the child window (CFrameWindow) from the window backend.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/vst2/audioeffect.h"

class AEffGUIEditor;
class CBitmap;
class CDrawContext;
class CFrame;

struct CPoint {
    int32_t h = 0, v = 0;  // from the frame's top-left: units, or device pixels where said
    CPoint() = default;
    CPoint(int32_t h, int32_t v) : h(h), v(v) {}
    bool operator==(const CPoint&) const = default;
};

struct CRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom are outside
    CRect() = default;
    CRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool pointInside(const CPoint& p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }
    bool rectOverlap(const CRect& r) const { return left < r.right && r.left < right && top < r.bottom && r.top < bottom; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    // The part that lies in both; empty (isEmpty) when they do not overlap.
    CRect intersection(const CRect& r) const {
        return {left > r.left ? left : r.left, top > r.top ? top : r.top, right < r.right ? right : r.right,
                bottom < r.bottom ? bottom : r.bottom};
    }
    bool operator==(const CRect&) const = default;
};

struct CColor {
    uint8_t red, green, blue, alpha;
};
constexpr CColor kBlackCColor{0, 0, 0, 255};
constexpr CColor kWhiteCColor{255, 255, 255, 255};

// The editor's scale: device pixels per unit of the panel. Everything a view knows (its size,
// hit testing, drags) is in units; only drawing and the window see device pixels. A scale is one
// of kScaleSteps, the sizes that the artwork is drawn at.
constexpr float kScaleSteps[] = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f};
// The step nearest to the requested scale, which is clamped to 1..4 first; 1 for a value that is
// not a number.
float nearestScaleStep(float requested);
// A scale written as a number ("2", "1.5"), or 0 when the text is missing or is none.
float scaleFromText(const char* text);
// The device pixel at which a unit coordinate lies: round(units x scale).
int32_t scaledPixels(int32_t units, float scale);
// A rectangle in units as the device pixels it covers.
CRect scaledRect(const CRect& units, float scale);

// Text faces. kNormalFont is Arial at 12 pixels, or a face with its metrics (Liberation Sans).
enum CFont { kNormalFont };

// Mouse buttons and modifier keys, as getMouseButtons reports them.
enum CButton : int32_t { kLButton = 1, kMButton = 2, kRButton = 4, kShift = 8, kControl = 16, kAlt = 32 };

// Slider styles.
enum : int32_t { kHorizontal = 1, kVertical = 2, kLeft = 8, kRight = 16, kTop = 32, kBottom = 64 };

// Knob modes (setKnobMode).
enum : int32_t { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

// Virtual keys and modifier bits of effEditKeyDown.
enum : int32_t { kVirtualLeft = 11, kVirtualUp = 12, kVirtualRight = 13, kVirtualDown = 14 };
enum : int32_t { kModifierShift = 1 };

// The live pointer: buttons with modifiers and the cursor in device pixels of the frame's window
// (its image). A window queries the display server; tests play a script, which moves on at every
// idle.
class CPointerSource {
public:
    virtual ~CPointerSource() = default;
    virtual int32_t buttons() = 0;
    virtual CPoint location() = 0;
    virtual void advance() {}  // the editor has idled once
};

// A bitmap from the module's resources (a 24-bit BMP), reference-counted by its holders. Its size
// is in units; drawn at a larger scale it shows the same bitmap drawn at that scale, from the
// module's PNG resource of that scale (type "PNG<percent>", same id), else enlarged pixel by pixel.
class CBitmap {
public:
    // A bitmap resource of the module (RT_BITMAP), or BMP bytes in memory: a whole .bmp file, or
    // the bare image that starts with its info header (as a Windows bitmap resource holds it).
    // An empty 0 x 0 bitmap when the resource is missing or the bytes are neither.
    explicit CBitmap(int32_t resourceID);
    CBitmap(const void* bytes, uint32_t size);
    int32_t getWidth() const { return image.width; }
    int32_t getHeight() const { return image.height; }
    bool isLoaded() const { return !image.pixels.empty(); }
    void remember() { ++references; }
    void forget();  // the last holder's forget deletes the bitmap

    // Row by row from the top-left, width x height values 0x00RRGGBB.
    const uint32_t* getPixels() const { return image.pixels.data(); }

    // The bitmap at a scale: round(width x scale) x round(height x scale) device pixels, laid out
    // as getPixels. Beyond 1x shared by every bitmap of the same resource at that scale.
    struct Pixels {
        int32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    const Pixels& pixelsAt(float scale) const;

    // Copies the area starting at offset into rect; drawTransparent leaves out kTransparentColour.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = {});
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = {});

    // The pixel value that drawTransparent leaves out: (255, 255, 255).
    static constexpr uint32_t kTransparentColour = 0xffffff;

private:
    ~CBitmap() = default;
    void decode(const uint8_t* bytes, uint32_t size);

    int32_t resourceID = 0;                        // 0: made from bytes
    int32_t references = 1;                        // holders
    Pixels image;                                  // at 1x: its size in units
    mutable std::shared_ptr<const Pixels> scaled;  // at the scale last drawn beyond 1x
    mutable float scaledAt = 0;                    // that scale
};

// Drawing into the frame's image, and the live pointer state for mouse loops. The pointer calls
// are portable (CDrawContext.cpp); the drawing calls and the constructor come from the drawing
// backend. Every drawing call stays inside the clip rectangle and marks the frame's image as
// changed. Coordinates are units of the frame; a rectangle covers left..right-1 and
// top..bottom-1. The backend draws at the frame's scale: a unit position u at the device pixel
// round(u x scale), text at the scaled size, bitmaps from their pixels at that scale.
class CDrawContext {
public:
    explicit CDrawContext(CFrame* frame);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    int32_t getMouseButtons();
    // The cursor in units of the frame.
    void getMouseLocation(CPoint& where);
    CFrame* getFrame() const { return frame; }
    float getScale() const { return scale; }

    // The clip rectangle; it starts as the whole frame.
    void setClipRect(const CRect& rect);
    const CRect& getClipRect() const { return clip; }

    void fillRect(const CRect& rect, CColor colour);
    // The one-pixel border just inside rect.
    void frameRect(const CRect& rect, CColor colour);
    // A one-pixel line from one point to the other, both included.
    void drawLine(const CPoint& from, const CPoint& to, CColor colour);

    void setFont(CFont newFont) { font = newFont; }
    void setFontColor(CColor colour) { fontColor = colour; }
    // The text centred in rect, over what is already drawn.
    void drawString(const char* text, const CRect& rect);

    // The bitmap's pixels from offset on, placed at rect's top-left and cut to rect; where the
    // bitmap ends, rect stays as it was. Transparent: kTransparentColour is left out.
    void drawBitmap(const CBitmap& bitmap, const CRect& rect, const CPoint& offset, bool transparent);

private:
    struct Native;                    // the drawing backend's state
    CFrame* frame;                    // the frame drawn into
    float scale;                      // the frame's: device pixels per unit
    std::unique_ptr<Native> native;   // null when the frame has no image
    CRect clip;                       // drawing stays inside
    CFont font = kNormalFont;         // face of drawString
    CColor fontColor = kBlackCColor;  // colour of drawString
};

// The frame's picture, width x height device pixels: what a CDrawContext draws into and the
// window shows. The drawing backend defines it.
class CFrameImage {
public:
    // A new image, or null when the system has no memory for it.
    static std::unique_ptr<CFrameImage> create(int32_t width, int32_t height);
    virtual ~CFrameImage() = default;
    // 0xRRGGBB at (x, y), which lies inside the image.
    virtual uint32_t pixel(int32_t x, int32_t y) const = 0;
    virtual bool writePng(const char* path) const = 0;
};

// The frame's child window inside the host's window. The window backend defines it. It hands
// the frame the user's presses, wheel turns and arrow keys (none while the frame is in a mouse
// loop), shows the frame's image again when the system asks, and reports the live pointer, all
// in device pixels of the window.
class CFrameWindow : public CPointerSource {
public:
    // A shown child window of systemWindow (the handle the host gave to effEditOpen),
    // width x height device pixels, delivering to frame; null when none can be made.
    static std::unique_ptr<CFrameWindow> create(void* systemWindow, CFrame& frame, int32_t width, int32_t height);
    // The desktop's scale for a window inside systemWindow (null: the default screen's), as its
    // settings give it, not yet rounded to a step; 0 when the desktop says nothing.
    static float desktopScale(void* systemWindow);
    // Handles the events waiting to be fetched, without waiting (nothing where the system
    // delivers them by itself).
    virtual void handleEvents() = 0;
    // Shows the image in the window.
    virtual void present(const CFrameImage& image) = 0;
};

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

// A view on the frame with a value from min to max. Deleted by its frame. Its size and every
// position it handles are in units of the frame.
class CControl {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0, CBitmap* background = nullptr);
    virtual ~CControl();

    virtual void draw(CDrawContext* context);
    virtual void mouse(CDrawContext* context, CPoint& where, int32_t buttons = -1);
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance, int32_t buttons);
    virtual bool onKeyDown(int32_t virtualKey, int32_t modifiers);

    void setValue(float newValue) { value.store(newValue, std::memory_order_relaxed); }
    float getValue() const { return value.load(std::memory_order_relaxed); }
    void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }
    float getMin() const { return vmin; }
    float getMax() const { return vmax; }
    void setWheelInc(float inc) { wheelInc = inc; }
    float getWheelInc() const { return wheelInc; }
    void bounceValue();  // clamps the value to min..max

    // Dirty: the value differs from the one last drawn, or it was marked.
    virtual bool isDirty() const;
    virtual void setDirty(bool state = true);
    // Draws the control now if it is dirty, with what lies under and over it.
    void update(CDrawContext* context);
    // Lets the editor idle (window events, repaint, the host's idle) during a mouse loop.
    void doIdleStuff();

    int32_t getTag() const { return tag; }
    CControlListener* getListener() const { return listener; }
    const CRect& getSize() const { return size; }
    CBitmap* getBackground() const { return background; }
    void setBackground(CBitmap* bitmap);
    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    CFrame* getFrame() const { return frame; }
    void setFrame(CFrame* owner) { frame = owner; }

protected:
    // Records the value as drawn; every draw ends with it.
    void markClean();
    // Tells the listener of the value when it differs from the one last drawn; true if it did.
    bool reportIfDirty(CDrawContext* context);
    // Ctrl+click, exactly the left button with Ctrl: restores the default value, reports it if
    // that changed it, and answers true. Any other buttons: nothing, false.
    bool restoreDefaultOnCtrlClick(CDrawContext* context, int32_t buttons);
    // The wheel and key step: value + delta, clamped, reported.
    void stepValue(CDrawContext* context, float delta);
    // The knob's and slider's wheel and arrow keys: ± the wheel increment (a tenth with Shift).
    bool stepOnWheel(CDrawContext* context, float distance, int32_t buttons);
    bool stepOnKey(int32_t virtualKey, int32_t modifiers);

    CRect size;                   // in frame pixels
    CFrame* frame = nullptr;      // owner, once added
    CControlListener* listener;   // told of user changes; may be null
    int32_t tag;                  // the listener's number for this control
    CBitmap* background;          // held reference, or null
    std::atomic<float> value{0};  // min..max; set from any thread
    float drawnValue = -1;        // value at the last draw; -1: never drawn
    bool dirty = false;           // marked for redraw
    float defaultValue = 0.5f;    // restored by Ctrl+click
    float vmin = 0, vmax = 1;     // range
    float wheelInc = 0.1f;        // wheel and key step
    bool mouseEnabled = true;     // takes mouse-downs
};

// A knob: the background drawn from `offset`; wheel and arrow keys step it.
class CKnob : public CControl {
public:
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset);
    ~CKnob() override;
    void draw(CDrawContext* context) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance, int32_t buttons) override;
    bool onKeyDown(int32_t virtualKey, int32_t modifiers) override;

protected:
    CBitmap* handle;          // held reference, or null
    CPoint offset;            // position in the background of what is shown
    float zoomFactor = 1.5f;  // fine adjustment divides the rate by it
};

// A slider: the background, then the handle (transparently) along minPos..maxPos.
class CSlider : public CControl {
public:
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
            CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style);
    ~CSlider() override;
    void draw(CDrawContext* context) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance, int32_t buttons) override;
    bool onKeyDown(int32_t virtualKey, int32_t modifiers) override;
    void setOffsetHandle(const CPoint& p) { offsetHandle = p; }
    // Top-left of the handle for the current value, in frame pixels.
    CPoint handlePosition() const;

protected:
    int32_t minPos, maxPos;    // handle travel, frame pixels along the slider's axis
    CBitmap* handle;           // held reference, or null
    CPoint offset;             // position in the background drawn at the top-left
    CPoint offsetHandle;       // handle shift across / along the axis
    int32_t style;             // kHorizontal or kVertical, with kLeft/kRight/kTop/kBottom
    int32_t widthHandle = 0;   // pixels
    int32_t heightHandle = 0;  // pixels
    float zoomFactor = 10.0f;  // fine adjustment divides the movement by it
};

class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style = kBottom)
        : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style | kVertical) {}
};

class CHorizontalSlider : public CSlider {
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
                      CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style = kLeft)
        : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style | kHorizontal) {}
};

// A value readout: the background, then the converter's text centred over it.
class CParamDisplay : public CControl {
public:
    using StringConvert = void (*)(float value, char* text, void* userData);

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    void draw(CDrawContext* context) override;
    void setFont(CFont newFont) { font = newFont; }
    void setFontColor(CColor colour) { fontColor = colour; }
    void setStringConvert(StringConvert convert, void* userData = nullptr);
    // The text that draw shows for the current value.
    void valueText(char text[256]) const;

private:
    int32_t style;                    // unused style bits
    CFont font = kNormalFont;         // text face
    CColor fontColor = kWhiteCColor;  // text colour
    StringConvert convert = nullptr;  // value to text; "%.2f" without one
    void* userData = nullptr;         // handed to convert
};

// The editor's surface: a background and the views in the order added, drawn into an image;
// offscreen without a system window, else also shown in a child window of it. Its size is in
// units; its image and window are that size times the scale, in device pixels.
class CFrame {
public:
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor, float scale = 1);
    ~CFrame();  // deletes the views
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // False when the image could not be made, or a system window was given but no child window
    // could be made in it.
    bool isValid() const { return valid; }

    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    bool addView(CControl* view);
    bool removeView(CControl* view, bool withForget = true);
    bool getSize(CRect* rect) const;  // in units
    float getScale() const { return scale; }
    // A device pixel of the window or image as the unit that holds it.
    CPoint toUnits(const CPoint& device) const;
    int32_t getNbViews() const { return static_cast<int32_t>(views.size()); }
    CControl* getView(int32_t index) const { return index >= 0 && index < getNbViews() ? views[index] : nullptr; }
    AEffGUIEditor* getEditor() const { return editor; }

    void beginEdit(int32_t tag);
    void endEdit(int32_t tag);
    void setFocusView(CControl* view) { focusView = view; }
    CControl* getFocusView() const { return focusView; }

    // Repaints everything, or what lies in rect.
    void draw(CDrawContext* context);
    void drawRect(CDrawContext* context, const CRect& rect);

    // Input, from the window or a test, at device pixels: a button press goes to the last view
    // under the cursor.
    void onMouseDown(const CPoint& where);
    void onWheel(const CPoint& where, float distance);
    bool onKeyDown(int32_t virtualKey, int32_t modifiers);

    // Handles pending window events, redraws dirty views and shows the image in the window.
    void idle();
    // Whether the frame is inside a mouse loop (window button presses are ignored then).
    bool inMouseLoop() const { return mouseLoop; }
    // Whether one of the handlers above is running: the frame must outlive it.
    bool isBusy() const { return busy > 0; }
    // The editor closed while the frame was busy: from now on the pointer reads no buttons, so a
    // running mouse loop ends, nothing is shown in the window, and the editor frees the frame
    // once it is no longer busy.
    void abandon() { abandoned = true; }
    bool hasWindow() const { return window != nullptr; }

    // The desktop's scale for the window changed (the system moved it to another screen): the
    // editor is told, and opens again at that scale where nothing else sets it.
    void desktopScaleChanged(float newScale);

    // The pointer, in device pixels: the window's by default; a test may set its own (not owned;
    // null resets).
    void setPointerSource(CPointerSource* source) { pointerOverride = source; }
    CPointerSource* pointer() const;

    const CFrameImage* getImage() const { return image.get(); }  // null when isValid is false
    uint32_t pixel(int32_t x, int32_t y) const;  // 0xRRGGBB of the image at a device pixel, 0 outside it
    bool writePng(const char* path) const;
    void markDrawn() { damaged = true; }  // the image changed and should be shown

private:
    void present();

    CRect size;                                  // (0, 0, width, height) in units
    float scale;                                 // device pixels per unit
    CRect pixelSize;                             // the image's size in device pixels
    AEffGUIEditor* editor;                       // for edits and idling; may be null
    CBitmap* background = nullptr;               // held reference
    std::vector<CControl*> views;                // owned, in drawing order
    CControl* focusView = nullptr;               // gets keys first
    std::unique_ptr<CFrameImage> image;          // what the views draw into
    std::unique_ptr<CFrameWindow> window;        // the child window, or null offscreen
    CPointerSource* pointerOverride = nullptr;   // a test's pointer
    bool valid = true;                           // window made when one was asked for
    bool mouseLoop = false;                      // inside a view's mouse()
    int32_t busy = 0;                            // handlers running (nested ones too)
    bool abandoned = false;                      // its editor has closed
    bool damaged = false;                        // image changed since last shown
};

// Base of a plug-in editor built on a CFrame: its rectangle for the host, idle and updates.
class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);  // becomes the effect's editor
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* systemWindow) override;
    void close() override;
    // Clears the update flag and calls update, then lets the frame handle events and redraw.
    void idle() override;
    bool onKeyDown(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers) override;
    bool onKeyUp(VstInt32 character, VstInt32 virtualKey, VstInt32 modifiers) override;
    bool setKnobMode(VstInt32 mode) override;
    static int32_t getKnobMode() { return knobMode.load(std::memory_order_relaxed); }
    // Opens the editor offscreen if it is closed, draws it and writes the image as a PNG file.
    bool renderToPng(const char* path) override;

    // The host's scale (effVendorSpecific's editor scale), rounded to the nearest step and kept
    // for every later open. An open editor opens again at its new scale (at the next idle, if a
    // drag is running) and asks the host to size its window to match (audioMasterSizeWindow);
    // getRect reports the new size. False for a value that is not a number.
    bool setScale(float requested) override;
    // The scale the editor is open at, or would open at now.
    float getScale();
    // The desktop's scale for the editor's window changed (the system moved it to another
    // screen): kept, and an open editor opens again at it where it decides the scale.
    void desktopScaleChanged(float newScale);

    virtual void update() {}
    void postUpdate() { updateFlag.store(true, std::memory_order_relaxed); }
    // One idle from inside a mouse loop: idle, and the host's idle.
    void doIdleStuff();
    void beginEdit(int32_t index);
    void endEdit(int32_t index);
    CFrame* getFrame() const { return frame; }

protected:
    // The panel's size in units; the rectangle for the host is this at the editor's scale.
    void setPanelSize(int32_t width, int32_t height);
    // The scale to open at: BRISKLET_SCALE where it is set, else the host's, else (for a window on
    // the desktop, inside systemWindow where it is known) the desktop's; rounded to the nearest
    // step. 1 when none says: offscreen the desktop has no say.
    float chooseScale(void* systemWindow, bool onDesktop);
    // The editor has opened at this scale: a host that sized its window for another one (from
    // getRect before the window was known) is asked to size it anew.
    void openedAt(float scale);

    // Deletes the frame. A host may close the editor from inside one of the frame's handlers (a
    // host call made during a drag): that frame is abandoned instead and freed at a later entry
    // from the host, once its handlers have returned.
    void releaseFrame();

    ERect rect{};                          // for getRect
    CFrame* frame = nullptr;               // while open
    std::atomic<bool> updateFlag{false};   // posted from any thread, taken by idle
    static std::atomic<int32_t> knobMode;  // toolkit knob mode

private:
    void freeAbandonedFrames();
    // Opens the editor again when the scale it would choose now differs from the one it is open
    // at, and tells the host the new size; waits while the frame is busy.
    void applyPendingScale();
    // Asks the host to size its window to the editor's rectangle.
    void tellHostTheSize();

    std::vector<CFrame*> abandonedFrames;     // closed while busy, not yet freed
    int32_t panelWidth = 0, panelHeight = 0;  // units
    float hostScale = 0;                      // as the host set it; 0: never set
    float desktop = 0;                        // the desktop's scale, once asked
    bool desktopAsked = false;                // asked at all
    bool desktopAskedForWindow = false;       // asked for the window that the editor is in
    float reportedScale = 0;                  // of the last rectangle getRect gave; 0: none yet
    bool rescalePending = false;              // a new scale waits for the next idle
};
