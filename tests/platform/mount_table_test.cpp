// The mount table places a name on the mount the system shows there, which
// decides which file systems the root check may ask.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ScopedMount.h"
#include "TempDir.h"
#include "platform/windows/WinMountTable.h"

namespace pf = quelmarin::platform;
using quelmarin::testing::ScopedMount;

namespace {

dev_t DeviceOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_dev;
}

//   <temp>/m          tmpfs "lower", with <temp>/m/sub a tmpfs "hidden" on it,
//                     then tmpfs "upper" mounted over <temp>/m
//   <temp>/m/sub      a plain folder of "upper"
//   <temp>/m/an other tmpfs "beside", on "upper" (a blank in its mount point)
TEST(MountTable, PlacesANameOnTheMountSeenThere) {
    const std::string unavailable = quelmarin::testing::MountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    quelmarin::testing::TempDir temp("qel-mount-table");
    const std::string m = temp.Sub("m");
    ASSERT_EQ(::mkdir(m.c_str(), 0700), 0);
    ScopedMount lower;
    ASSERT_TRUE(lower.Tmpfs(m)) << lower.Reason();
    ASSERT_EQ(::mkdir((m + "/sub").c_str(), 0700), 0);
    ScopedMount hidden;
    ASSERT_TRUE(hidden.Tmpfs(m + "/sub")) << hidden.Reason();
    const dev_t hiddenDevice = DeviceOf(m + "/sub");
    ScopedMount upper;
    ASSERT_TRUE(upper.Tmpfs(m)) << upper.Reason();
    ASSERT_EQ(::mkdir((m + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((m + "/an other").c_str(), 0700), 0);
    ScopedMount beside;
    ASSERT_TRUE(beside.Tmpfs(m + "/an other")) << beside.Reason();

    const pf::MountTable table = pf::MountTable::Read();
    ASSERT_TRUE(table.Known());
    struct Case {
        std::string place;
        std::string seenAt;  // the path whose device the mount has
        std::string point;
    };
    const Case cases[] = {
        {"/", "/", "/"},
        {temp.Path(), temp.Path(), table.Holding(temp.Path()) != nullptr ? table.Holding(temp.Path())->point : ""},
        {m, m, m},
        {m + "/sub", m, m},
        {m + "/sub/deeper/still", m, m},
        {m + "/an other", m + "/an other", m + "/an other"},
        {m + "/an other/x", m + "/an other", m + "/an other"},
        {m + "/an others", m, m},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const pf::Mount* mount = table.Holding(c.place);
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(mount->point, c.point);
        EXPECT_EQ(mount->device, DeviceOf(c.seenAt));
        EXPECT_NE(mount->device, hiddenDevice);
        EXPECT_EQ(table.IsMountPoint(c.place), c.place == c.point);
    }
    // Every mount on the way, from the root's down.
    const auto passed = table.Passed(m + "/an other/x");
    ASSERT_GE(passed.size(), 3u);
    EXPECT_EQ(passed.front()->point, "/");
    EXPECT_EQ(passed[passed.size() - 2]->device, DeviceOf(m));
    EXPECT_EQ(passed.back()->device, DeviceOf(m + "/an other"));
}

}  // namespace
