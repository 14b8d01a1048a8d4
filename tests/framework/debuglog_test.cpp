// The debug log on its own: how long a line may be. Hosts reach it only with short texts (their
// strings are read up to the interface's lengths), so the cut is measured here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/LogFolder.h"
#include "framework/DebugLog.h"

namespace {

TEST(DebugLog, LongLinesAreCutAt127Characters) {
    support::LogFolder scratch("brisklet-log-");
    const std::string text(300, 't');
    scratch.inside([&] {
        DebugLog::start();
        DebugLog::write("line", text.c_str());
        DebugLog::flush();
    });

    std::ifstream in(scratch.folder.file("debug.log"));
    std::string start, line;
    std::getline(in, start);
    std::getline(in, line);
    ASSERT_GE(line.size(), 11u);
    EXPECT_EQ(line.substr(11), ("line " + text).substr(0, 127));
}

}  // namespace
