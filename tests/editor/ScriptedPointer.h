// A pointer that plays a script: each idle of the editor moves on to the next step, and after
// the last step every button is up.
#pragma once

#include <functional>
#include <vector>

#include "host/gui/vstgui.h"

struct PointerStep {
    int32_t buttons;
    CPoint at;
};

class ScriptedPointer : public CPointerSource {
public:
    int32_t buttons() override { return next < steps.size() ? steps[next].buttons : 0; }
    CPoint location() override {
        if (next < steps.size()) return steps[next].at;
        return steps.empty() ? CPoint() : steps.back().at;
    }
    void advance() override {
        if (onAdvance) onAdvance();
        if (next < steps.size()) ++next;
    }

    // Presses at `from` with `buttons`, visits each of `moves` in turn, then lets go where the
    // last one ends. A move's buttons are those held while arriving there.
    void press(CFrame& frame, CPoint from, int32_t pressed, const std::vector<PointerStep>& moves = {}) {
        steps = {{pressed, from}};
        CPoint end = from;
        int32_t held = pressed;
        for (const PointerStep& m : moves) {
            steps.back().buttons = m.buttons;
            steps.push_back(m);
            end = m.at;
            held = m.buttons;
        }
        steps.push_back({held, end});
        steps.push_back({0, end});
        next = 0;
        frame.setPointerSource(this);
        frame.onMouseDown(from);
    }

    std::vector<PointerStep> steps;
    size_t next = 0;
    std::function<void()> onAdvance;  // runs at every idle, before moving on
};
