// brisklet editor: placeholder until the editor lands.
#include "tools/commands.h"

void addEditorCommand(CLI::App& /*app*/) {}
