// Command-line settings applied through the dispatcher as a host would: a program chosen by
// number or name, and parameters set by name.
#pragma once

#include <string>
#include <vector>

#include "tools/PluginHost.h"

// spec is a program number or a program name (without regard to case). Selects it with
// effSetProgram; on failure returns false with error set.
bool selectProgram(const PluginHost& host, const std::string& spec, std::string& error);

// Each assignment is NAME=VALUE: the parameter whose effGetParamName equals NAME without regard
// to case gets VALUE (0..1) through setParameter. Stops at the first bad one with error set.
bool applyParams(const PluginHost& host, const std::vector<std::string>& assignments, std::string& error);
