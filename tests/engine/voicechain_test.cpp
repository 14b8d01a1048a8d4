// The voice chain's frame loop against the modules' own loops: every factory program gives the
// same samples through the eight-lane AVX2 loop, the four-lane SSE loop and the four modules run
// one after the other.
#include <gtest/gtest.h>

#include "Rig.h"
#include "engine/VoiceChain.h"
#include "framework/OutputMixer.h"
#include "framework/Program.h"
#include "tests/support/FactoryPrograms.h"

using rig::Instrument;

namespace {

enum class Path { kModuleByModule, kFourWide, kEightWide };

// All eight lanes: a chord held for half a second, a note played over its release, a pitch bend and the tail.
rig::Stereo play(int32_t program, Path path) {
    Instrument synth;
    EXPECT_TRUE(support::loadFactoryProgram(*synth, program));
    if (path == Path::kModuleByModule) synth->getOutputMixer().setChain(nullptr, 0, 0);
    synth->voiceChain->eightWide = path == Path::kEightWide;
    for (int note : {48, 52, 55, 60, 64, 67, 71, 74}) synth.noteOn(note, 100);
    rig::Stereo out = synth.render(22050, 300);
    for (int note : {48, 52, 55, 60, 64, 67, 71, 74}) synth.noteOff(note);
    synth.noteOn(72, 90);
    synth.midi(0xE0, 0, 80);
    const rig::Stereo tail = synth.render(44100, 300);
    out.left.insert(out.left.end(), tail.left.begin(), tail.left.end());
    out.right.insert(out.right.end(), tail.right.begin(), tail.right.end());
    return out;
}

}  // namespace

TEST(VoiceChain, EveryFactoryProgramSoundsTheSameThroughEveryLoop) {
    const bool avx2 = VoiceChain::avx2Available();
    for (int32_t k = 0; factoryPrograms[k].resourceId != 0; ++k) {
        const rig::Stereo reference = play(k, Path::kModuleByModule);
        EXPECT_GT(rig::peak(reference.left), 0.01f) << factoryPrograms[k].name;
        for (Path path : {Path::kFourWide, Path::kEightWide}) {
            if (path == Path::kEightWide && !avx2) continue;
            const rig::Stereo out = play(k, path);
            EXPECT_TRUE(out.left == reference.left && out.right == reference.right)
                << factoryPrograms[k].name << (path == Path::kEightWide ? ", eight lanes" : ", four lanes");
        }
    }
    if (!avx2) GTEST_SKIP() << "no AVX2 on this processor: only the four-lane loop was compared";
}
