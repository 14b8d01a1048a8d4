/*
 * Builds the instrument and connects its parts. The modules are created first, then their input
 * pointers are set to other modules' outputs and to parameter values. KeyControl supplies pitch
 * and gates, the envelope and LFO signals steer the voice modules, and the DelayChorus output goes
 * to the OutputMixer. The links are plain pointers, so later value changes need no new patching.
 */
#include "engine/SynthPlugin.h"

#include "engine/DelayChorus.h"
#include "engine/Envelopes.h"
#include "framework/KeyControl.h"
#include "engine/Lfo.h"
#include "engine/Osc.h"
#include "framework/OutputMixer.h"
#include "engine/Vca.h"
#include "engine/Vcf.h"
#include "engine/VoiceChain.h"

AudioEffect* createInstrument(audioMasterCallback audioMaster) { return new SynthPlugin(audioMaster); }

SynthPlugin::SynthPlugin(audioMasterCallback audioMaster)
    : PluginBase(audioMaster, kBriskletParamCount, briskletParams, "Brisklet", "Brisklet", "Tolvix") {
    setUniqueID(fourCharCode('B', 'K', 'L', '1'));
    createModules();
    // Until this runs, the modules' parameter pointers lead to defaults such as nullParam, and the
    // hook call below would derive its values from those.
    patch();
    // Every module's hook computes its derived values from the connected parameters.
    getOutputMixer().parameterChanged(0, getParameter(0));
}

SynthPlugin::~SynthPlugin() {
    // Modules are deleted in creation order, each through its own class.
    delete osc1;
    delete vcf1;
    delete vca1;
    delete delayChorus;
    delete eg1;
    delete lfo1;
    delete egAD;
    delete voiceChain;
}

// Lfo comes before EgAD, which reads its output, whereas the voice modules come before the Eg and
// EgAD that feed them.
void SynthPlugin::createModules() {
    // Processing order: Osc, Vcf, Vca, DelayChorus, Eg, Lfo, EgAD. Each registers itself.
    osc1 = new Osc(this);
    vcf1 = new Vcf(this);
    vca1 = new Vca(this);
    delayChorus = new DelayChorus(this);
    eg1 = new Eg(this);
    lfo1 = new Lfo(this);
    egAD = new EgAD(this);
    // The first four modules of the run list make the voices' audio path.
    voiceChain = new VoiceChain(getKeyControl(), *osc1, *vcf1, *vca1, *delayChorus);
    // The 0 and 4 select modules by position, so a module created ahead of DelayChorus would shift
    // the range.
    getOutputMixer().setChain(voiceChain, 0, 4);
}

void SynthPlugin::patch() {
    KeyControl& keys = getKeyControl();
    // Hands out the address of the live value. A name that findParam does not know gives nullParam
    // without an error, so a misspelling shows only as a control without effect.
    auto param = [this](const char* name) -> const ParamValue* {
        Param* p = findParam(name);
        return p ? &p->value : &nullParam;
    };

    osc1->pitchIn = keys.pitchOut;
    osc1->osc1Tune = param("Osc1Tune");
    osc1->osc1Form = param("Osc1Form");
    osc1->osc1PW = param("Osc1PW");
    // The LFO reaches Osc, Vcf and Vca through EgAD, not straight from lfo1->out.
    osc1->lfoFreqIn = egAD->modOut;
    osc1->lfo1Osc1FreqMod = param("Lfo1Osc1FreqMod");
    osc1->egFreqIn = eg1->modOut;
    osc1->eg1Osc1FreqMod = param("Eg1Osc1FreqMod");
    osc1->lfoPwIn = egAD->modOut;
    osc1->lfo1Osc1PWMod = param("Lfo1Osc1PWMod");

    vcf1->audioIn = &osc1->audioOut;
    vcf1->pitchIn = keys.pitchOut;
    vcf1->vcf1Cutoff = param("Vcf1Cutoff");
    vcf1->vcf1Resonance = param("Vcf1Resonance");
    vcf1->vcf1FilterType = param("Vcf1FilterType");
    vcf1->lfoModIn = egAD->modOut;
    vcf1->lfo1Vcf1Mod = param("Lfo1Vcf1Mod");
    vcf1->egModIn = eg1->modOut;
    vcf1->eg1Vcf1Mod = param("Eg1Vcf1Mod");

    vca1->audioIn = &vcf1->audioOut;
    vca1->levelIn = eg1->levelOut;
    vca1->lfoIn = egAD->modOut;
    vca1->lfo1Vca1Mod = param("Lfo1Vca1Mod");

    delayChorus->audioIn = &vca1->audioOut;
    delayChorus->chorusDepth = param("ChorusDepth");
    delayChorus->delayTime = param("DelayTime");
    delayChorus->delayLevel = param("DelayLevel");
    getOutputMixer().finalIn = &delayChorus->stereoOut;

    eg1->gateIn = keys.gateOut;
    eg1->eg1Attack = param("Eg1Attack");
    eg1->eg1Decay = param("Eg1Decay");
    eg1->eg1Sustain = param("Eg1Sustain");
    eg1->eg1Release = param("Eg1Release");

    lfo1->lfo1Freq = param("Lfo1Freq");
    lfo1->lfo1Form = param("Lfo1Form");
    lfo1->lfo1Sync = param("Lfo1Sync");

    egAD->gateIn = keys.gateOut;
    egAD->lfoIn = lfo1->out;
    egAD->egADAttack = param("EgADAttack");
    egAD->egADDecay = param("EgADDecay");

    keys.glide = param("Glide");
    // Closes a loop: the gate from KeyControl drives the envelope, whose level returns to
    // KeyControl as well as feeding the Vca.
    keys.levelIn = eg1->levelOut;
}
