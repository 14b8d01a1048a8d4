// The names Brisklet.lv2 is known by, and its port layout, shared by its libraries and tests.
#pragma once

#include <cstdint>

namespace brisklet_lv2 {

// Never change: hosts keep them in their projects.
inline constexpr const char* kPluginUri = "urn:tolvix:brisklet";
inline constexpr const char* kUiUri = "urn:tolvix:brisklet#ui";

// What the DSP tells the UI on the notify port when a MIDI controller moved a parameter: an
// atom:Object of this type with the parameter's index (atom:Int) and new value (atom:Float).
inline constexpr const char* kParameterChangeUri = "urn:tolvix:brisklet#ParameterChange";
inline constexpr const char* kIndexUri = "urn:tolvix:brisklet#index";
inline constexpr const char* kValueUri = "urn:tolvix:brisklet#value";

// Ports: one control input per parameter, in the parameter table's order, then the events input,
// the two audio outputs and the notify output.
inline constexpr uint32_t kParameterPortCount = 29;
inline constexpr uint32_t kEventsInPort = 29;
inline constexpr uint32_t kOutLeftPort = 30;
inline constexpr uint32_t kOutRightPort = 31;
inline constexpr uint32_t kNotifyPort = 32;

// The plug-in's library inside the bundle (the factory programs are found in a module of this name).
inline constexpr const char* kPluginLibrary = "Brisklet.so";

}  // namespace brisklet_lv2
