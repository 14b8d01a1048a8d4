/*
 * Keeps a copy of the plug-in's bank and saves it to a file some time after a change. Repeated
 * idle calls copy the current program when it was edited or another was selected, then save once
 * the delay has passed; finish rereads the whole bank and saves at once.
 */
#include "tools/play/BankKeeper.h"

#include <filesystem>


BankKeeper::BankKeeper(const PluginHost& host, std::string path) : host(host), path(std::move(path)) {
    bank = readBank(host);
}

void BankKeeper::takeCurrentProgram() {
    const int current = static_cast<int>(host.dispatch(effGetProgram));
    if (current < 0 || current >= static_cast<int>(bank.programs.size())) return;
    bank.current = current;
    bank.programs[current] = readCurrentProgram(host);
}

std::string BankKeeper::idle() {
    const auto now = std::chrono::steady_clock::now();
    const bool programChanged = host.dispatch(effGetProgram) != bank.current;
    // The flag is cleared before the program is read, so an edit arriving during the copy is
    // picked up next time.
    if (edited.exchange(false, std::memory_order_acq_rel) || programChanged) {
        takeCurrentProgram();
        // Only the first change starts the delay, so steady editing cannot put off the save.
        if (!unsaved) firstUnsaved = now;
        unsaved = true;
    }
    if (!unsaved || now - firstUnsaved < kSaveDelay) return {};
    // Renamed programs: the names come from the plug-in, whichever program it has selected.
    const std::vector<std::string> names = readProgramNames(host);
    for (size_t p = 0; p < bank.programs.size() && p < names.size(); ++p) bank.programs[p].name = names[p];
    std::string error;
    if (save(error)) return {};
    firstUnsaved = now;  // tried again after another delay
    if (reportedFailure) return {};
    reportedFailure = true;
    return error;
}

bool BankKeeper::finish(std::string& error) {
    bank = readBank(host);
    return save(error);
}

bool BankKeeper::save(std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!writeFileAtomically(path, fxbBytes(bank, presetIdentity(host)), error)) return false;
    unsaved = false;
    return true;
}
