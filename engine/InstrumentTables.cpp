// Brisklet's parameter table and factory list: the data that defines the instrument.
#include "engine/SynthPlugin.h"

namespace {
// These specs give the step count after the S and then one label per step, lowest value first, and
// the parameter table below points to them. The labels are only text: the engine turns the same
// 0..1 value into an index itself, so their order must match its tables. Osc computes value * 4 +
// 0.5 and truncates, so the default 0.5 gives 2, [Tri].
const char kOsc1FormSpec[] = "S5,[Rnd],[Sin],[Tri],[Sqr],[Saw]";
const char kOsc1TuneSpec[] =
    "S49,[-24],[-23],[-22],[-21],[-20],[-19],[-18],[-17],[-16],[-15],[-14],[-13],[-12],[-11],[-10],"
    "[-09],[-08],[-07],[-06],[-05],[-04],[-03],[-02],[-01],[+00],[+01],[+02],[+03],[+04],[+05],[+06],"
    "[+07],[+08],[+09],[+10],[+11],[+12],[+13],[+14],[+15],[+16],[+17],[+18],[+19],[+20],[+21],[+22],"
    "[+23],[+24]";
// A step count without labels; the table row repeats the 3 in its steps column, so change both
// together.
const char kFilterTypeSpec[] = "S3";
// [Ramp] rises and [Saw] falls. Saw is index 5 here but 4 in Osc1Form, so the two lists are not
// interchangeable. Lfo truncates value * 5 + 0.5: the default 0.5 gives 3, [Sqr].
const char kLfo1FormSpec[] = "S6,[Rnd],[Sin],[Tri],[Sqr],[Ramp],[Saw]";
// The labels describe Lfo1Freq, not this switch: while synced, Lfo picks the division from
// Lfo1Freq * 9 + 0.5. At 0.5 that is index 5, [1/6], or 1.5 cycles per beat.
const char kLfo1SyncSpec[] = "MLfo1Freq::S10,[1/32],[1/24],[1/16],[1/12],[1/8],[1/6],[1/4],[1/3],[1/2],[1/1]";
// Same order as kNoteFactor in DelayChorus.cpp, whose factors equal these fractions: 0.7 gives
// index 6, [1/4], an echo of one beat.
const char kDelayTimeSpec[] = "S10,[1/32],[1/24],[1/16],[1/12],[1/8],[1/6],[1/4],[1/3],[1/2],[1/1]";
}  // namespace

// kind, x, y, w, h, name, default, controller, bitmaps 1/2/3, steps, pitch, offset x/y, extra, spec
const ParamDesc briskletParams[kBriskletParamCount] = {
    {6, 370, 15, 20, 20, "Volume", 0.8f, 7, 146, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 370, 60, 20, 20, "Pan", 0.5f, 10, 146, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {0, 0, 0, 0, 0, "Modulation", 0.0f, 1, 0, 0, 0, 0, 20, 0, 0, 0, nullptr},
    {0, 0, 0, 0, 0, "Bend", 0.5f, 19, 0, 0, 0, 0, 20, 0, 0, 0, nullptr},
    {7, 10, 15, 20, 20, "Osc1Form", 0.5f, 20, 145, 145, 137, 5, 25, 5, 5, 1, kOsc1FormSpec},
    {6, 35, 15, 20, 20, "Osc1Tune", 0.5f, 21, 148, 141, 142, 0, 20, 0, 0, 0, kOsc1TuneSpec},
    {6, 60, 15, 20, 20, "Osc1PW", 0.0f, 22, 148, 141, 142, 0, 20, 20, 0, 0, nullptr},
    {6, 120, 15, 20, 20, "Vcf1Cutoff", 0.5f, 23, 148, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 145, 15, 20, 20, "Vcf1Resonance", 0.5f, 24, 148, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {2, 90, 15, 10, 30, "Vcf1FilterType", 0.0f, 25, 0, 0, 0, 3, 0, 0, 0, 0, kFilterTypeSpec},
    {6, 180, 15, 20, 20, "Eg1Attack", 0.0f, 26, 149, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 205, 15, 20, 20, "Eg1Decay", 0.0f, 27, 149, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 230, 15, 20, 20, "Eg1Sustain", 0.75f, 28, 149, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 255, 15, 20, 20, "Eg1Release", 0.2f, 29, 149, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 280, 15, 20, 20, "Eg1Osc1FreqMod", 0.5f, 30, 149, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 305, 15, 20, 20, "Eg1Vcf1Mod", 0.5f, 31, 149, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 35, 60, 20, 20, "Lfo1Freq", 0.5f, 32, 147, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {7, 10, 60, 20, 20, "Lfo1Form", 0.5f, 33, 143, 143, 137, 6, 25, 5, 5, 1, kLfo1FormSpec},
    {1, 60, 65, 10, 10, "Lfo1Sync", 0.0f, 34, 0, 0, 0, 0, 0, 0, 0, 0, kLfo1SyncSpec},
    {6, 75, 60, 20, 20, "EgADAttack", 0.0f, 35, 147, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 100, 60, 20, 20, "EgADDecay", 1.0f, 36, 147, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 125, 60, 20, 20, "Lfo1Osc1FreqMod", 0.0f, 37, 147, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 150, 60, 20, 20, "Lfo1Osc1PWMod", 0.0f, 38, 147, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 175, 60, 20, 20, "Lfo1Vcf1Mod", 0.0f, 39, 147, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 200, 60, 20, 20, "Lfo1Vca1Mod", 0.0f, 40, 147, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 285, 60, 20, 20, "DelayTime", 0.0f, 41, 150, 141, 142, 0, 20, 0, 0, 0, kDelayTimeSpec},
    {6, 310, 60, 20, 20, "DelayLevel", 0.0f, 42, 150, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 335, 60, 20, 20, "ChorusDepth", 0.0f, 43, 150, 141, 142, 0, 20, 0, 0, 0, nullptr},
    {6, 345, 15, 20, 20, "Glide", 0.0f, 44, 146, 141, 142, 0, 20, 0, 0, 0, nullptr},
};

// Factory programs: FXP resource id and name; the list ends with id 0.
const FactoryProgram factoryPrograms[] = {
    {152, "Default"},     {153, "Ethnic Voice"}, {154, "HPF Seq"},      {155, "Noisic Tune"},
    {151, "Cat"},         {156, "Pitz It"},      {157, "Vex Base"},     {158, "Sine Base"},
    {159, "Space Chorus"}, {160, "Toremolo Pad"}, {161, "Wet Noise"},   {0, nullptr},
};
