// What the LV2 bundle's libraries, its Turtle generator and its tests share: the URIs, which never
// change (saved projects and presets name them), and the port numbers.
#pragma once

#include <cstdint>

#define BRISKLET_LV2_URI "urn:tolvix:brisklet"

inline constexpr const char* kPluginUri = BRISKLET_LV2_URI;
inline constexpr const char* kUiUri = BRISKLET_LV2_URI "#ui";
// What the DSP reports on the notify port when the instrument moved a parameter by itself (a MIDI
// controller did): an object of this type with the parameter's index (Int) and value (Float).
inline constexpr const char* kParameterChangeUri = BRISKLET_LV2_URI "#ParameterChange";
inline constexpr const char* kParameterIndexUri = BRISKLET_LV2_URI "#index";
inline constexpr const char* kParameterValueUri = BRISKLET_LV2_URI "#value";
// The saved bank: one atom:Chunk (binding/BankState.h).
inline constexpr const char* kBankStateUri = BRISKLET_LV2_URI "#bank";

// The plug-in's library inside the bundle (the factory programs are found in a module of this name).
inline constexpr const char* kPluginLibrary = "Brisklet.so";

// Ports, in this order: one control input per parameter (0..28, parameter index order), then the
// MIDI and time input, the two audio outputs and the notify output.
inline constexpr uint32_t kParamPortCount = 29;
inline constexpr uint32_t kEventsPort = 29;
inline constexpr uint32_t kLeftPort = 30;
inline constexpr uint32_t kRightPort = 31;
inline constexpr uint32_t kNotifyPort = 32;
inline constexpr uint32_t kPortCount = 33;
