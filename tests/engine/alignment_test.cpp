// The modules' SIMD state blocks sit on 16-byte boundaries in a live instance: the vector loops
// use aligned loads and stores on them, and 32-bit msvcrt's malloc gives only 8 (64-bit gives 16).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/Osc.h"
#include "engine/SynthPlugin.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestHost.h"

namespace {

uintptr_t misalignment(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16; }

TEST(Alignment, EverySimdStateBlockOfALiveInstanceIsOn16Bytes) {
    support::LogFolder scratch("brisklet-alignment-");
    // Several instances, so that one lucky allocation does not hide the fault.
    std::unique_ptr<SynthPlugin> synths[4];
    for (auto& synth : synths) synth = scratch.inside([] { return std::make_unique<SynthPlugin>(support::hostCallback); });
    for (const auto& synth : synths) {
        const struct {
            const char* name;
            const void* address;
        } blocks[] = {
            {"Osc::VoiceState", synth->osc1->voiceState},
            {"Osc audio", synth->osc1->audioOut.data},
            {"Vcf::Block", synth->vcf1->block},
            {"Vcf audio", synth->vcf1->audioOut.data},
            {"Vca::gain", synth->vca1->gain},
            {"Vca::targetGain", synth->vca1->targetGain},
            {"Vca::gainStep", synth->vca1->gainStep},
            {"Vca audio", synth->vca1->audioOut.data},
        };
        for (const auto& block : blocks) EXPECT_EQ(misalignment(block.address), 0u) << block.name;
    }
}

}  // namespace
