/*
 * Carries a plug-in editor's frame through opening, idling, rescaling and closing, and tells the
 * host its size in device pixels. A new scale from the host or the desktop raises rescalePending;
 * applyPendingScale, run from setScale and from idle, then closes and reopens the editor once the
 * frame is not busy. A frame released while one of its handlers runs moves to abandonedFrames and
 * is deleted later.
 */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "host/gui/vstgui.h"

std::atomic<int32_t> AEffGUIEditor::knobMode{kCircularMode};

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
    if (effect) effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {
    for (CFrame* abandoned : abandonedFrames) delete abandoned;
}

bool AEffGUIEditor::getRect(ERect** result) {
    if (!result) return false;
    if (panelWidth > 0) {
        // A 400 x 300 panel at scale 1.5 is reported as 600 x 450. reportedScale lets openedAt see
        // whether the size the host knows is out of date.
        const float scale = getScale();
        rect = ERect{0, 0, static_cast<int16_t>(scaledPixels(panelHeight, scale)),
                     static_cast<int16_t>(scaledPixels(panelWidth, scale))};
        reportedScale = scale;
    }
    *result = &rect;
    return true;
}

bool AEffGUIEditor::open(void* window) {
    freeAbandonedFrames();
    AEffEditor::open(window);
    return true;
}

void AEffGUIEditor::setPanelSize(int32_t width, int32_t height) {
    panelWidth = width;
    panelHeight = height;
    rect = ERect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
}

float AEffGUIEditor::chooseScale(void* window, bool onDesktop) {
    // The first source with an answer wins: the environment variable, the host, the desktop, then
    // 1. Missing or unusable text gives 0, which fails this test.
    if (const float own = scaleFromText(std::getenv("BRISKLET_SCALE"))) return nearestScaleStep(own);
    if (hostScale > 0) return hostScale;
    if (!onDesktop) return 1.0f;
    // The desktop is asked at most twice: once without a window, and again when a window is first
    // known, whose answer replaces the earlier one.
    if (!desktopAsked || (window && !desktopAskedForWindow)) {
        desktop = CFrameWindow::desktopScale(window);
        desktopAsked = true;
        desktopAskedForWindow = window != nullptr;
    }
    return desktop > 0 ? nearestScaleStep(desktop) : 1.0f;
}

float AEffGUIEditor::getScale() { return frame ? frame->getScale() : chooseScale(nullptr, true); }

bool AEffGUIEditor::setScale(float requested) {
    if (std::isnan(requested)) return false;
    hostScale = nearestScaleStep(requested);
    rescalePending = true;
    applyPendingScale();
    return true;
}

void AEffGUIEditor::desktopScaleChanged(float newScale) {
    // Nothing is closed here, because CFrame forwards this call from one of its own methods and
    // could be deleted under it.
    desktop = newScale;
    desktopAsked = desktopAskedForWindow = true;
    rescalePending = true;
}

void AEffGUIEditor::applyPendingScale() {
    // While a handler runs the flag stays raised, so a later idle tries again.
    if (!rescalePending || (frame && frame->isBusy())) return;
    rescalePending = false;
    if (!frame || chooseScale(systemWindow, systemWindow != nullptr) == frame->getScale()) return;
    void* window = systemWindow;
    close();
    // Zero keeps openedAt quiet during the reopening, as it needs a reportedScale above 0.
    reportedScale = 0;  // the host hears of the new size once, here
    if (open(window) && window) tellHostTheSize();
}

void AEffGUIEditor::openedAt(float scale) {
    if (systemWindow && reportedScale > 0 && reportedScale != scale) tellHostTheSize();
}

void AEffGUIEditor::tellHostTheSize() {
    ERect* size = nullptr;
    if (effect && getRect(&size) && size)
        effect->callHost(audioMasterSizeWindow, size->right - size->left, size->bottom - size->top);
}

void AEffGUIEditor::close() { AEffEditor::close(); }

void AEffGUIEditor::releaseFrame() {
    freeAbandonedFrames();
    if (!frame) return;
    if (frame->isBusy()) {
        frame->abandon();
        abandonedFrames.push_back(frame);
    } else {
        delete frame;
    }
    frame = nullptr;
}

void AEffGUIEditor::freeAbandonedFrames() {
    std::erase_if(abandonedFrames, [](CFrame* abandoned) {
        if (abandoned->isBusy()) return false;
        delete abandoned;
        return true;
    });
}

void AEffGUIEditor::idle() {
    freeAbandonedFrames();
    // This may replace the frame, so frame is read only afterwards.
    applyPendingScale();
    // The flag is cleared before update runs, so a request made meanwhile survives until the next
    // idle.
    if (updateFlag.exchange(false, std::memory_order_relaxed)) update();
    if (frame) frame->idle();
}

bool AEffGUIEditor::onKeyDown(VstInt32, VstInt32 virtualKey, VstInt32 modifiers) {
    return frame && frame->onKeyDown(virtualKey, modifiers);
}

bool AEffGUIEditor::onKeyUp(VstInt32, VstInt32, VstInt32) { return false; }

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
    knobMode.store(mode, std::memory_order_relaxed);
    return true;
}

bool AEffGUIEditor::renderToPng(const char* path) {
    if (!path) return false;
    const bool wasOpen = frame != nullptr;
    // open answers true in every case, so the frame itself is tested too.
    if (!wasOpen && (!open(nullptr) || !frame)) return false;
    {
        CDrawContext context(frame);
        frame->draw(&context);
    }
    const bool written = frame->writePng(path);
    if (!wasOpen) close();
    return written;
}

void AEffGUIEditor::doIdleStuff() {
    idle();
    if (effect) effect->callHost(audioMasterIdle);
    // In a real window the mouse loop polls the server; a short pause keeps it from spinning.
    if (frame && frame->hasWindow()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void AEffGUIEditor::beginEdit(int32_t index) {
    // Editors built on this toolkit belong to AudioEffectX plug-ins.
    if (effect) static_cast<AudioEffectX*>(effect)->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (effect) static_cast<AudioEffectX*>(effect)->endEdit(index);
}
