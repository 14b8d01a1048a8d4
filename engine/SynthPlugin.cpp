#include "engine/SynthPlugin.h"

#include "engine/KeyControl.h"
#include "engine/OutputMixer.h"

AudioEffect* createInstrument(audioMasterCallback audioMaster) { return new SynthPlugin(audioMaster); }

SynthPlugin::SynthPlugin(audioMasterCallback audioMaster)
    : PluginBase(audioMaster, kBriskletParamCount, briskletParams, "Brisklet", "Brisklet", "Tolvix") {
    setUniqueID(fourCharCode('B', 'K', 'L', '1'));
    createModules();
    patch();
    // Every module's hook computes its derived values from the connected parameters.
    getOutputMixer().parameterChanged(0, getParameter(0));
}

SynthPlugin::~SynthPlugin() {
    // Modules are deleted in creation order, each through its own class.
}

void SynthPlugin::createModules() {
    // Processing order: Osc, Vcf, Vca, DelayChorus, Eg, Lfo, EgAD.
}

void SynthPlugin::patch() {
    KeyControl& keys = getKeyControl();
    auto param = [this](const char* name) -> const ParamValue* {
        Param* p = findParam(name);
        return p ? &p->value : &nullParam;
    };
    keys.glide = param("Glide");
}
