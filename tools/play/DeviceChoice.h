// How --device and --midi name one of a list of devices or ports: by its number, or by a part of
// its name (without regard to case; the first that matches).
#pragma once

#include <string>
#include <vector>

// The index in names, or -1 when nothing matches. Empty names are devices that cannot be chosen.
int chooseDevice(const std::vector<std::string>& names, const std::string& numberOrName);
