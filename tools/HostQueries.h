// Texts and lookups a host asks a plug-in for, with buffers large enough for careless plug-ins.
#pragma once

#include <string>

#include "tools/PluginHost.h"

// A dispatcher call that fills a text buffer (names, labels, displays, identity strings).
std::string queryText(const PluginHost& host, VstInt32 opcode, VstInt32 index = 0);

// Name of program index: effGetProgramNameIndexed, or, for plug-ins that do not answer it,
// selecting the program for a moment and asking effGetProgramName.
std::string programName(const PluginHost& host, int index);

// Program number from "N" or a name (case-insensitive); -1 when there is none.
int findProgram(const PluginHost& host, const std::string& numberOrName);

// Parameter number from a name (case-insensitive, surrounding blanks ignored); -1 when there is none.
int findParameter(const PluginHost& host, const std::string& name);

bool equalsIgnoringCase(const std::string& a, const std::string& b);
std::string trim(const std::string& text);
