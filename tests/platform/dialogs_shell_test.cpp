/*
 * Tests the platform layer's file dialogs and shell launches, which answer from a script instead
 * of showing anything. Outcomes pushed ahead are used one per ShowFileDialog call, in the order
 * pushed. Every request is kept both in DialogsShown and in the call log under "FileDialog". With
 * no outcome scripted, the dialog prints its title to stderr and counts as cancelled. The fixture
 * resets dialogs, shell and call log before and after each test, so nothing scripted or logged
 * carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallLogRecording.h"
#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinDialogs.h"
#include "platform/windows/WinShell.h"

namespace pf = quelmarin::platform;

namespace {

class Dialogs : public ::testing::Test {
    quelmarin::testing::CallLogRecording recording_;

protected:
    void SetUp() override {
        pf::ResetDialogs();
        pf::ResetShell();
        pf::CallLog::Clear();
    }
    void TearDown() override {
        pf::ResetDialogs();
        pf::ResetShell();
        pf::CallLog::Clear();
    }
};

TEST_F(Dialogs, ScriptedOutcomesComeInOrderAndEveryRequestIsKept) {
    pf::PushDialogPick(L"C:\\Data\\table.csv");
    pf::PushDialogCancel();
    pf::PushDialogFailure();
    pf::PushDialogPick(L"C:\\Data");

    pf::FileDialogRequest save;
    save.kind = pf::FileDialogKind::Save;
    save.title = L"Save table";
    save.initialFolder = L"C:\\Data";
    save.defaultExtension = L"csv";
    save.filters = {{L"Comma-Separated File (*.csv)", L"*.csv"}, {L"Word (*.doc;*.docx)", L"*.doc;*.docx"}};
    // Preset so the cancelled and failed calls below can show they leave the output untouched.
    std::wstring picked = L"unchanged";
    EXPECT_EQ(pf::ShowFileDialog(save, picked), pf::DialogOutcome::Picked);
    EXPECT_EQ(picked, L"C:\\Data\\table.csv");

    pf::FileDialogRequest open;
    picked = L"unchanged";
    // A default request takes the next scripted outcome, the cancel; the failure follows on the
    // next call.
    EXPECT_EQ(pf::ShowFileDialog(open, picked), pf::DialogOutcome::Cancelled);
    EXPECT_EQ(picked, L"unchanged");
    EXPECT_EQ(pf::ShowFileDialog(open, picked), pf::DialogOutcome::Failed);
    EXPECT_EQ(picked, L"unchanged");

    pf::FileDialogRequest folder;
    folder.kind = pf::FileDialogKind::Folder;
    folder.title = L"Browse for folder...";
    folder.initialFolder = L"C:\\Start";
    folder.flags = pf::BIF_RETURNONLYFSDIRS | pf::BIF_NEWDIALOGSTYLE;
    EXPECT_EQ(pf::ShowFileDialog(folder, picked), pf::DialogOutcome::Picked);
    EXPECT_EQ(picked, L"C:\\Data");

    const std::vector<pf::FileDialogRequest> shown = pf::DialogsShown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, pf::FileDialogKind::Save);
    EXPECT_EQ(shown[0].title, L"Save table");
    EXPECT_EQ(shown[0].initialFolder, L"C:\\Data");
    EXPECT_EQ(shown[0].defaultExtension, L"csv");
    ASSERT_EQ(shown[0].filters.size(), 2u);
    EXPECT_EQ(shown[0].filters[1].name, L"Word (*.doc;*.docx)");
    EXPECT_EQ(shown[0].filters[1].pattern, L"*.doc;*.docx");
    // The folder request's two flags read back as their OR, 65.
    EXPECT_EQ(shown[3].flags, 65u);
    const std::vector<pf::Call> calls = pf::CallLog::Calls(L"FileDialog");
    ASSERT_EQ(calls.size(), 4u);
    // Each logged detail is kind|title|folder|extension|filters (name=pattern joined by
    // ";;")|outcome.
    EXPECT_EQ(calls[0].detail,
              L"save|Save table|C:\\Data|csv|Comma-Separated File (*.csv)=*.csv;;Word (*.doc;*.docx)=*.doc;*.docx|"
              L"picked C:\\Data\\table.csv");
}

TEST_F(Dialogs, UnscriptedDialogIsPrintedAndCancelled) {
    pf::FileDialogRequest open;
    open.title = L"Pick a part";
    std::wstring picked;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pf::ShowFileDialog(open, picked), pf::DialogOutcome::Cancelled);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Pick a part"), std::string::npos);
    EXPECT_TRUE(picked.empty());
}

TEST_F(Dialogs, ShellOpenIsRecordedAndAnswersTheResultSet) {
    EXPECT_EQ(pf::ShellOpen(L"C:\\Data\\report.pdf"), 42);
    pf::SetShellResult(2);
    EXPECT_EQ(pf::ShellExecute(L"open", L"cmd.exe", L"/c dir", L"", pf::SW_HIDE), 2);
    // Resetting brings the answer back to 42 but keeps the log, so three calls are listed.
    pf::ResetShell();
    EXPECT_EQ(pf::ShellOpen(L"x"), 42);
    const std::vector<pf::Call> calls = pf::CallLog::Calls(L"ShellExecute");
    ASSERT_EQ(calls.size(), 3u);
    // ShellOpen logs as verb "open", with empty parameters and folder, and show command 5.
    EXPECT_EQ(calls[0].detail, L"open|C:\\Data\\report.pdf|||5");
    EXPECT_EQ(calls[1].detail, L"open|cmd.exe|/c dir||0");
}

}  // namespace
