/*
 * Builds a control for each parameter record with a known kind when the host opens the window,
 * shows stored parameter values in those controls, and hands user moves back to the plug-in. The
 * link between the two sides is the atomic control pointer in each record: open fills it and
 * showParameter reads it. Because setParameter may run on another thread, opened and showing form
 * a handshake that keeps close from destroying controls still in use.
 */
#include "editor/PluginEditor.h"

#include <cstring>
#include <new>
#include <thread>

#include "editor/CPopupKnob.h"
#include "editor/CStepSlider.h"
#include "editor/CToggleButton.h"
#include "framework/PluginBase.h"

namespace {
// Side of a knob's square view in pixels, independent of the strip's frame pitch.
constexpr int32_t kKnobSize = 20;

bool isKnobKind(int32_t kind) { return kind == kVerticalKnob || kind == kHorizontalKnob || kind == kSideKnob; }

int32_t knobStyle(int32_t kind) {
    switch (kind) {
        case kHorizontalKnob: return CPopupKnob::kHorizontalStrip;
        case kSideKnob: return CPopupKnob::kHorizontalStrip | CPopupKnob::kPopupBeside;
        default: return 0;
    }
}
}  // namespace

AEffEditor* createPluginEditor(PluginBase& plugin) {
    auto* editor = new (std::nothrow) PluginEditor(&plugin, plugin.getParamCount(), plugin.getParams(), &plugin);
    if (editor) editor->setKnobMode(kLinearMode);
    return editor;
}

PluginEditor::PluginEditor(AudioEffect* effect, int32_t count, Param* params, PluginBase* plugin)
    : AEffGUIEditor(effect), plugin(plugin), params(params), count(count), background(new CBitmap(kBackgroundBitmap)) {
    // The records belong to the plug-in, so their pointers are cleared here; until open fills
    // them, showParameter finds null and returns.
    for (int32_t i = 0; i < count; ++i) params[i].control.store(nullptr, std::memory_order_relaxed);
    setPanelSize(background->getWidth(), background->getHeight());
}

PluginEditor::~PluginEditor() {
    // An open frame has to go first, since it draws with the bitmap released below.
    if (frame) close();
    background->forget();
}

CControl* PluginEditor::makeControl(int32_t i, CBitmap* toggle, CBitmap* stepTrack, CBitmap* stepHandle) {
    const Param& p = params[i];
    switch (p.kind) {
        case kToggleControl:
            // The bitmap stacks both states, so the view is only half as tall.
            return new CToggleButton(CRect(p.x, p.y, p.x + toggle->getWidth(), p.y + toggle->getHeight() / 2), this,
                                     i, toggle);
        case kStepSliderControl: {
            // The two positions bound the handle's travel in panel coordinates: with y 10, a track
            // 40 high and a handle 10 high they are 10 and 39.
            auto* slider = new CStepSlider(
                CRect(p.x, p.y, p.x + stepTrack->getWidth(), p.y + stepTrack->getHeight()), this, i, p.y,
                p.y + stepTrack->getHeight() - stepHandle->getHeight() - 1, stepHandle, stepTrack, CPoint(0, 0),
                kBottom, p.displaySpec);
            slider->setOffsetHandle(CPoint(0, 0));
            return slider;
        }
        case kVerticalKnob:
        case kHorizontalKnob:
        case kSideKnob: {
            auto* strip = new CBitmap(p.bitmap1);
            // A strip 640 wide at pitch 20 gives 32 frames; a pitch of 0 gives 0 frames instead of
            // a division by zero.
            const int32_t frames = p.framePitch > 0 ? strip->getWidth() / p.framePitch : 0;
            auto* knob = new CPopupKnob(CRect(p.x, p.y, p.x + kKnobSize, p.y + kKnobSize), this, i, frames,
                                        p.framePitch, strip, p.bitmap2, p.bitmap3,
                                        CPoint(p.stripOffsetX, p.stripOffsetY), p.displaySpec,
                                        knobStyle(p.kind));
            strip->forget();  // the knob holds it
            return knob;
        }
        default: return nullptr;
    }
}

bool PluginEditor::open(void* systemWindow) {
    AEffGUIEditor::open(systemWindow);
    auto* toggle = new CBitmap(kToggleBitmap);
    auto* stepTrack = new CBitmap(kStepTrackBitmap);
    auto* stepHandle = new CBitmap(kStepHandleBitmap);
    const float scale = chooseScale(systemWindow, systemWindow != nullptr);
    frame = new CFrame(CRect(0, 0, background->getWidth(), background->getHeight()), systemWindow, this, scale);
    frame->setBackground(background);

    // Controls are built in index order, so a toggle's M form can only reach a knob already built,
    // one with a lower index.
    for (int32_t i = 0; i < count; ++i) {
        CControl* control = makeControl(i, toggle, stepTrack, stepHandle);
        params[i].control.store(control, std::memory_order_relaxed);
        if (!control) continue;
        control->setValue(plugin->getParameter(i));
        control->setDefaultValue(params[i].defaultValue);
        frame->addView(control);
        // The toggle's M form takes effect at once; `opened` is still false here, so this calls
        // setParameter's work directly.
        if (params[i].kind == kToggleControl) showParameter(i);
    }
    toggle->forget();
    stepTrack->forget();
    stepHandle->forget();

    if (!frame->isValid()) {  // no window on the display
        delete frame;
        // Null tells the destructor that there is nothing left to close.
        frame = nullptr;
        AEffGUIEditor::close();
        return false;
    }
    {
        CDrawContext context(frame);
        frame->draw(&context);
    }
    // Set last: from here on setParameter may touch the controls from another thread, so every
    // pointer must already be stored.
    opened.store(true);
    openedAt(scale);
    return true;
}

void PluginEditor::close() {
    // Cleared before the wait, so a later setParameter call turns away and the count can drain;
    // only then may the controls be released.
    opened.store(false);
    // A parameter change from another thread may still be storing into a control.
    while (showing.load() != 0) std::this_thread::yield();
    releaseFrame();
    AEffGUIEditor::close();
}

void PluginEditor::setParameter(VstInt32 index, float) {
    // Counted before opened is tested. The other way round, close could see 0 between the test and
    // the count and free a control about to be written.
    showing.fetch_add(1);
    if (index >= 0 && index < count && opened.load()) {
        showParameter(index);
        postUpdate();
    }
    showing.fetch_sub(1);
}

void PluginEditor::showParameter(int32_t index) {
    const Param& p = params[index];
    CControl* control = p.control.load(std::memory_order_relaxed);
    if (!control) return;
    if (p.kind == kToggleControl) {
        // The value comes from the plug-in, not from setParameter's argument, so the latest stored
        // value is shown.
        control->setValue(plugin->getParameter(index));
        if (p.displaySpec && p.displaySpec[0] == 'M') applyMForm(index);
    } else if (p.kind == kStepSliderControl || isKnobKind(p.kind)) {
        control->setValue(plugin->getParameter(index));
    }
}

// With "MCutoff:X:Y" the lookup name is "Cutoff". A value below 0.5 passes a pointer to "X:Y",
// running on to the end of the spec, and 0.5 or more passes "Y". Without a second colon the upper
// half changes nothing.
void PluginEditor::applyMForm(int32_t index) {
    const Param& p = params[index];
    // "M<target>:<text A>:<text B>": the name fits in the first 16 characters.
    char name[17];
    std::strncpy(name, p.displaySpec, 16);
    // strncpy writes no terminator when the spec has 16 characters or more.
    name[16] = 0;
    if (char* colon = std::strchr(name, ':')) *colon = 0;
    const char* first = std::strchr(p.displaySpec, ':');
    if (!first) return;
    const char* second = std::strchr(first + 1, ':');
    const char* text = plugin->getParameter(index) < 0.5f ? first + 1 : (second ? second + 1 : nullptr);
    if (!text) return;
    Param* target = plugin->findParam(name + 1);
    if (!target) return;
    // The cast also gives null for a target without a control or with another kind of control,
    // which is then left alone.
    if (auto* knob = dynamic_cast<CPopupKnob*>(target->control.load(std::memory_order_relaxed)))
        knob->setDisplaySpec(text);
}

void PluginEditor::valueChanged(CDrawContext* context, CControl* control) {
    // The tag is the parameter index that makeControl gave the control.
    plugin->setParameterAutomated(control->getTag(), control->getValue());
    // Without a context (a key press) the next idle draws the change.
    if (context) control->update(context);
}
