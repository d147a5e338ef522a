#pragma once
// A drive of its own for path and file tests: drive C: and the network root
// are mapped to a fresh temporary folder, so existence tests see only what the
// test creates.

#include <sys/stat.h>
#include <unistd.h>

#include "DriveTest.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinDialogs.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLastError.h"
#include "platform/windows/WinMessageBox.h"
#include "platform/windows/WinShell.h"

namespace quelmarin {
namespace testing {

class DriveFixture : public DriveTest {
protected:
    DriveFixture() : DriveTest("qelpaths") {}

    void SetUp() override {
        platform::ResetDriveRoots();
        MapDriveC();
        ::mkdir(drive_.Sub("unc").c_str(), 0755);
        platform::SetNetworkRoot(drive_.Sub("unc"));
        platform::ResetMessageBoxes();
        platform::ResetShell();
        platform::ResetDialogs();
        platform::CallLog::Clear();
        platform::SetLastError(0);
    }
    void TearDown() override {
        platform::ResetDriveRoots();
        platform::ResetMessageBoxes();
        platform::ResetShell();
        platform::ResetDialogs();
        platform::CallLog::Clear();
    }
};

}  // namespace testing
}  // namespace quelmarin
