// The plug-in's editor: a 400 x 100 panel on background 139 with one control per parameter,
// each built, placed and labelled from the parameter's record alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/Param.h"
#include "host/gui/vstgui.h"

class PluginBase;

class PluginEditor : public AEffGUIEditor, public CControlListener {
public:
    PluginEditor(AudioEffect* effect, int32_t count, Param* params, PluginBase* plugin);
    ~PluginEditor() override;

    bool open(void* systemWindow) override;
    void close() override;
    // A stored change to show: stores the control's value (and an M form's spec) and posts an
    // update. May run on the audio thread: no drawing, no allocation, no lock.
    void setParameter(VstInt32 index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    bool isOpened() const { return opened.load(); }

private:
    void showParameter(int32_t index);  // setParameter's work, without the open check
    void applyMForm(int32_t index);
    CControl* makeControl(int32_t index, CBitmap* toggle, CBitmap* stepTrack, CBitmap* stepHandle);

    PluginBase* plugin;                   // for parameter values and findParam; not owned
    Param* params;                        // the plug-in's records; not owned
    int32_t count;                        // number of parameters
    CBitmap* background;                  // kBackgroundBitmap, held
    std::atomic<bool> opened{false};      // between open and close
    std::atomic<int32_t> showing{0};      // setParameter calls in progress, waited for by close
};
