// Checks that need a user who cannot write everywhere: run in a forked child, which gives up root
// (becoming "nobody") when the tests run as root, who writes into read-only folders too.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace support {

constexpr uid_t kNobody = 65534;

// Opens a folder to every user, so that the child can reach (and write) what lies inside it.
inline void openToAll(const std::filesystem::path& folder) {
    std::filesystem::permissions(folder, std::filesystem::perms::all);
}

// Runs check in a child without root's rights; the child's failures are printed as it meets them
// and fail the calling test. The child ends with _exit, so it runs no destructor of the parent's.
template <class Check>
void inUnprivilegedChild(Check check) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped =
            geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
        if (dropped) check();
        _exit(!dropped ? 2 : ::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end by itself";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the child could not give up root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (see above)";
}

}  // namespace support
