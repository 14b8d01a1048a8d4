// What keeps play's sounds from one start to the next: the whole bank as a VST 2 bank file in the
// data folder, saved a few seconds after an edit and when play ends, each time into a new file
// renamed over the old one.
//
// While the plug-in plays, the bank cannot be read whole (that selects every program in turn,
// which the audio would hear), so the keeper holds a copy: the programs as they were read or
// loaded, with the current program's values read back after every edit (the plug-in tells of
// panel and controller edits through audioMasterAutomate) and every change of program. The
// names are asked for when it saves (effGetProgramNameIndexed has no side effects). When play
// ends, the bank is read whole once more.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "tools/PluginHost.h"
#include "tools/PresetFiles.h"

class BankKeeper {
public:
    // path: the bank file written; the plug-in's bank is read as it is now.
    BankKeeper(const PluginHost& host, std::string path);

    // Any thread, also the audio thread (a MIDI controller's edit): lock-free.
    void noteEdit() { edited.store(true, std::memory_order_release); }

    // Main thread, often: takes in edits and program changes, and saves once the first unsaved
    // edit is kSaveDelay old. Returns an error line once when a save fails.
    std::string idle();
    // Main thread, after the sound has stopped: reads the whole bank and saves it.
    bool finish(std::string& error);

    const std::string& file() const { return path; }

    static constexpr std::chrono::seconds kSaveDelay{2};

private:
    void takeCurrentProgram();
    bool save(std::string& error);

    const PluginHost& host;
    std::string path;
    PresetBank bank;  // the copy
    std::atomic<bool> edited{false};
    bool unsaved = false;  // the copy differs from the file
    std::chrono::steady_clock::time_point firstUnsaved;
    bool reportedFailure = false;
};
