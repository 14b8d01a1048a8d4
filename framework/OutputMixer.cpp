/*
 * Runs the registered modules in the order they were added, then scales the interleaved stereo
 * signal they leave in finalIn and splits it into the two output channels. A chain can stand in
 * for a run of modules without changing the order around it. Volume and pan are read once per
 * call, after the modules, so the gains hold for the whole sub-block.
 */
#include "framework/OutputMixer.h"

#include <xmmintrin.h>

#include "framework/PluginBase.h"

ProcessingFpScope::ProcessingFpScope() : callersMode(_mm_getcsr()) { _mm_setcsr(kProcessingFpMode); }

ProcessingFpScope::~ProcessingFpScope() { _mm_setcsr(callersMode); }

OutputMixer::OutputMixer(PluginBase* owner) : owner(owner) {}

void OutputMixer::addModule(Module* module) {
    // A module beyond the twentieth is ignored and gets no later calls.
    if (count >= kMaxModules) return;
    modules[count] = module;
    kinds[count] = module->kind();
    ++count;
}

void OutputMixer::setSampleRate(int32_t rate) {
    for (int32_t i = 0; i < count; ++i) modules[i]->setSampleRate(rate);
}

void OutputMixer::parameterChanged(int32_t index, float value) {
    for (int32_t i = 0; i < count; ++i) modules[i]->parameterChanged(index, value);
}

// The length must be at least 1, since process steps over the run by that amount.
void OutputMixer::setChain(ModuleChain* newChain, int32_t first, int32_t length) {
    chain = newChain;
    chainFirst = first;
    chainLength = length;
}

void OutputMixer::process(int32_t sampleCount, float** left, float** right, int32_t mode, int32_t controlTick) {
    // Flush-to-zero on, all exceptions masked, round to nearest: no module meets a denormal.
    _mm_setcsr(kProcessingFpMode);
    for (int32_t i = 0; i < count; ++i) {
        if (chain && i == chainFirst) {
            chain->process(sampleCount, controlTick);
            // The loop's own ++i adds the last step: first 2 and length 3 move i to 4, then on to
            // module 5.
            i += chainLength - 1;
        } else {
            modules[i]->process(sampleCount, controlTick);
        }
    }

    const Param* params = owner->getParams();
    const float volume = params[kVolume].get();
    const float pan = params[kPan].get();
    const float g = volume * 2.0f;
    const float gainRight = pan * g;
    // Linear pan: the two gains sum to g, so volume 0.5 and pan 0.5 give 0.5 on each side, and pan
    // 0 silences the right.
    const float gainLeft = (1.0f - pan) * g;

    const float* s = finalIn->data;
    float* l = *left;
    float* r = *right;
    const bool add = mode == '+';
    // Four frames per step: the source pairs (L, R) are de-interleaved with shuffles.
    const __m128 gl = _mm_set1_ps(gainLeft);
    const __m128 gr = _mm_set1_ps(gainRight);
    int32_t k = 0;
    for (; k + 4 <= sampleCount; k += 4) {
        // The aligned load relies on StereoBuffer's 16-byte alignment, and 2 * k advances by 32
        // bytes per step; the output pointers carry no such guarantee, hence the unaligned loads
        // and stores.
        const __m128 a = _mm_load_ps(s + 2 * k);      // L0 R0 L1 R1
        const __m128 b = _mm_load_ps(s + 2 * k + 4);  // L2 R2 L3 R3
        __m128 outL = _mm_mul_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), gl);
        __m128 outR = _mm_mul_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)), gr);
        if (add) {
            outL = _mm_add_ps(_mm_loadu_ps(l + k), outL);
            outR = _mm_add_ps(_mm_loadu_ps(r + k), outR);
        }
        _mm_storeu_ps(l + k, outL);
        _mm_storeu_ps(r + k, outR);
    }
    // Handles the one to three frames left over: with 10 frames the vector loop stops at k = 8,
    // leaving 8 and 9.
    for (; k < sampleCount; ++k) {
        const float outL = s[2 * k] * gainLeft;
        const float outR = s[2 * k + 1] * gainRight;
        if (add) {
            l[k] += outL;
            r[k] += outR;
        } else {
            l[k] = outL;
            r[k] = outR;
        }
    }
    *left += sampleCount;
    *right += sampleCount;
}
