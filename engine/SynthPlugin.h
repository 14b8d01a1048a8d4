// The instrument: a PluginBase with Brisklet's parameter table and identity, plus its seven DSP
// modules, created in processing order and patched together by parameter name.
#pragma once

#include "framework/PluginBase.h"

class Osc;
class Vcf;
class Vca;
class DelayChorus;
class Eg;
class Lfo;
class EgAD;
class VoiceChain;

// The instrument's tables (InstrumentTables.cpp).
constexpr int32_t kBriskletParamCount = 29;
extern const ParamDesc briskletParams[kBriskletParamCount];

class SynthPlugin : public PluginBase {
public:
    explicit SynthPlugin(audioMasterCallback audioMaster);
    ~SynthPlugin() override;

    DelayChorus* delayChorus = nullptr;
    Osc* osc1 = nullptr;
    Vca* vca1 = nullptr;
    Vcf* vcf1 = nullptr;
    Eg* eg1 = nullptr;
    Lfo* lfo1 = nullptr;
    EgAD* egAD = nullptr;
    VoiceChain* voiceChain = nullptr;  // runs Osc, Vcf, Vca and DelayChorus

private:
    void createModules();
    void patch();
};
