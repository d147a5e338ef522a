/*
 * Checks that the recording of platform calls is off by default and that, once switched on, it
 * records each kind of call. MakeCalls runs the same set of environment, file, locale, shell,
 * dialog and process calls twice: first with the log off, when nothing may be recorded, then with
 * it on. The drive root of L: and the log's on state are shared by the whole process, so the test
 * sets them at the start and clears them at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>

#include "TempDir.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinDialogs.h"
#include "platform/windows/WinEnvironment.h"
#include "platform/windows/WinFileSystem.h"
#include "platform/windows/WinLocale.h"
#include "platform/windows/WinProcess.h"
#include "platform/windows/WinShell.h"

namespace pf = quelmarin::platform;

namespace {

// Calls of every kind the stand-ins record, each building a detail text.
void MakeCalls() {
    std::wstring value;
    pf::SetEnv(L"QEL_CALL_LOG_TEST", L"on");
    pf::GetEnv(L"QEL_CALL_LOG_TEST", value);
    pf::ExpandEnvironmentStrings(L"%QEL_CALL_LOG_TEST%");
    pf::UnsetEnv(L"QEL_CALL_LOG_TEST");
    pf::GetCurrentDirectory();
    pf::CreateDirectory(L"L:\\Dir");
    // The paths change case from call to call; the test checks only which services are recorded,
    // never whether a call succeeded.
    if (std::FILE* file = pf::OpenNarrow(L"L:\\DIR\\a.txt", "wb")) std::fclose(file);
    pf::SetFileAttributes(L"L:\\dir\\A.TXT", pf::FILE_ATTRIBUTE_NORMAL);
    pf::SetFileLastWriteTime(L"L:\\dir\\A.TXT", 1000000);
    pf::CopyFile(L"L:\\dir\\a.txt", L"L:\\dir\\b.txt", false);
    pf::MoveFile(L"L:\\dir\\b.txt", L"L:\\dir\\c.txt");
    pf::FindFiles(L"L:\\dir\\*.txt");
    pf::DeleteFile(L"L:\\dir\\c.txt");
    pf::DeleteFile(L"L:\\dir\\a.txt");
    pf::RemoveDirectory(L"L:\\dir");
    wchar_t buffer[64];
    pf::GetLocaleInfoEx(pf::LOCALE_NAME_SYSTEM_DEFAULT, pf::LOCALE_SLIST, buffer, 64);
    pf::ShellExecute(L"open", L"L:\\nothing.txt", L"", L"", 1);
    std::wstring picked;
    pf::ShowFileDialog(pf::FileDialogRequest{}, picked);
    pf::StartProcess(L"\"L:\\nothing.exe\"", false, nullptr);
}

TEST(CallLog, RecordsNothingUnlessATestTurnsItOn) {
    quelmarin::testing::TempDir temp("qel-calllog");
    pf::SetDriveRoot(L'L', temp.Path());
    pf::CallLog::Clear();

    // ASSERT stops the test at once if the log is already on, since every check below assumes it
    // starts off.
    ASSERT_FALSE(pf::CallLog::Enabled());  // the default
    pf::ResetDialogs();
    pf::ResetProcesses();
    MakeCalls();
    // With the log off, shown dialogs and started processes go unrecorded too, not only the call
    // log.
    EXPECT_TRUE(pf::CallLog::Calls().empty());
    EXPECT_TRUE(pf::DialogsShown().empty());
    EXPECT_TRUE(pf::ProcessesStarted().empty());

    pf::CallLog::SetEnabled(true);
    MakeCalls();
    std::set<std::wstring> services;
    for (const pf::Call& call : pf::CallLog::Calls()) services.insert(call.service);
    // ReadFolder is expected although MakeCalls calls nothing by that name, so one of the calls
    // above records it.
    for (const wchar_t* service : {L"SetEnv", L"GetEnv", L"ExpandEnvironmentStrings", L"GetCurrentDirectory",
                                   L"CreateDirectory", L"OpenNarrow", L"SetFileAttributes", L"SetFileLastWriteTime",
                                   L"CopyFile", L"MoveFile", L"FindFiles", L"DeleteFile", L"RemoveDirectory",
                                   L"GetLocaleInfoEx", L"ShellExecute", L"ReadFolder"}) {
        // The services are gathered in a set, so a count of 1 checks that the service appears at
        // all, not how often.
        EXPECT_EQ(services.count(service), 1u) << service;
    }
    EXPECT_EQ(pf::DialogsShown().size(), 1u);
    EXPECT_EQ(pf::ProcessesStarted().size(), 1u);
    pf::ResetDialogs();
    pf::ResetProcesses();

    // Turned off and emptied again so later tests in the process see the default.
    pf::CallLog::SetEnabled(false);
    pf::CallLog::Clear();
    pf::ResetDriveRoots();
}

}  // namespace
