// The C side of a plug-in instance: its clap_plugin_t record, the extensions it offers (each a
// table of functions that find the instance and call it) and the host extensions it looks up.
#pragma once

#include "clap/Plugin.h"
#include "host/clap/clap.h"

namespace clapbinding {

clap_plugin_t pluginRecord();
const void* pluginExtension(const char* id);
// The host's extensions that the plug-in uses, each only when the host gives it whole.
Plugin::HostExtensions queryHostExtensions(const clap_host_t* host);

}  // namespace clapbinding
