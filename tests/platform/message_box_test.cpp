/*
 * Checks the message box layer: answers pushed by the test come back first in, first out, then the
 * set default answers every later box, and with neither the box's caption and text are printed to
 * stderr and its style's default button is returned. Every box, even one that cannot be shown, is
 * recorded in MessageBoxesShown and the call log; the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/WinCallLog.h"
#include "platform/windows/WinMessageBox.h"

namespace pf = quelmarin::platform;

namespace {

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        pf::ResetMessageBoxes();
        pf::CallLog::Clear();
    }
    void TearDown() override {
        pf::ResetMessageBoxes();
        pf::CallLog::Clear();
    }
};

TEST_F(MessageBoxes, AnswersInScriptOrderThenTheDefault) {
    pf::PushMessageBoxAnswer(pf::IDNO);
    pf::PushMessageBoxAnswer(pf::IDCANCEL);
    pf::SetMessageBoxDefaultAnswer(pf::IDYES);
    const unsigned ask = pf::MB_YESNOCANCEL | pf::MB_ICONWARNING | pf::MB_DEFBUTTON2;
    EXPECT_EQ(pf::MessageBoxShow(L"Delete?", L"Confirm Delete", ask), pf::IDNO);
    EXPECT_EQ(pf::MessageBoxShow(L"Again?", L"Confirm", ask), pf::IDCANCEL);
    // The script is used up, so the default IDYES answers this box, and since a default is not
    // consumed, the next one too.
    EXPECT_EQ(pf::MessageBoxShow(L"Third", L"Box", pf::MB_YESNO), pf::IDYES);
    EXPECT_EQ(pf::MessageBoxShow(L"Fourth", L"Box", pf::MB_YESNO), pf::IDYES);

    const std::vector<pf::MessageBoxRecord> shown = pf::MessageBoxesShown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, L"Delete?");
    EXPECT_EQ(shown[0].title, L"Confirm Delete");
    // MB_YESNOCANCEL 0x3, MB_ICONWARNING 0x30 and MB_DEFBUTTON2 0x100 make 0x133, which the call
    // log writes in decimal as 307 between the text and the answer IDNO, 7.
    EXPECT_EQ(shown[0].style, 0x133u);
    EXPECT_EQ(shown[0].answer, pf::IDNO);
    const std::vector<pf::Call> calls = pf::CallLog::Calls(L"MessageBox");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].detail, L"Confirm Delete|Delete?|307|7");
}

TEST_F(MessageBoxes, BoxThatCannotBeShownAnswersZero) {
    pf::PushMessageBoxAnswer(pf::IDYES);
    pf::SetMessageBoxUnavailable(true);
    EXPECT_EQ(pf::MessageBoxShow(L"text", L"title", pf::MB_YESNO), 0);
    // An unavailable box answers 0 and is still recorded, but leaves the pushed IDYES in the
    // script.
    ASSERT_EQ(pf::MessageBoxesShown().size(), 1u);
    pf::SetMessageBoxUnavailable(false);
    EXPECT_EQ(pf::MessageBoxShow(L"text", L"title", pf::MB_YESNO), pf::IDYES);  // the script was kept
}

TEST_F(MessageBoxes, UnscriptedBoxIsPrintedAndTakesItsDefaultButton) {
    struct Case {
        unsigned style;
        int answer;
    };
    // A default button beyond the style's button count falls back to the first, so MB_YESNO with
    // MB_DEFBUTTON3 answers IDYES; for MB_CANCELTRYCONTINUE the first button is Cancel.
    const Case cases[] = {
        {pf::MB_OK, pf::IDOK},
        {pf::MB_OK | pf::MB_DEFBUTTON2, pf::IDOK},  // no second button: the first
        {pf::MB_OKCANCEL | pf::MB_ICONERROR, pf::IDOK},
        {pf::MB_OKCANCEL | pf::MB_DEFBUTTON2, pf::IDCANCEL},
        {pf::MB_YESNO, pf::IDYES},
        {pf::MB_YESNO | pf::MB_ICONWARNING | pf::MB_DEFBUTTON2, pf::IDNO},
        {pf::MB_YESNO | pf::MB_DEFBUTTON3, pf::IDYES},
        {pf::MB_YESNOCANCEL, pf::IDYES},
        {pf::MB_YESNOCANCEL | pf::MB_ICONWARNING | pf::MB_DEFBUTTON2, pf::IDNO},
        {pf::MB_YESNOCANCEL | pf::MB_DEFBUTTON3, pf::IDCANCEL},
        {pf::MB_ABORTRETRYIGNORE, pf::IDABORT},
        {pf::MB_ABORTRETRYIGNORE | pf::MB_DEFBUTTON3, pf::IDIGNORE},
        {pf::MB_RETRYCANCEL, pf::IDRETRY},
        {pf::MB_RETRYCANCEL | pf::MB_DEFBUTTON2, pf::IDCANCEL},
        {pf::MB_CANCELTRYCONTINUE, pf::IDCANCEL},
        {pf::MB_CANCELTRYCONTINUE | pf::MB_ICONWARNING | pf::MB_DEFBUTTON2, pf::IDTRYAGAIN},
        {pf::MB_CANCELTRYCONTINUE | pf::MB_DEFBUTTON3, pf::IDCONTINUE},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The style is streamed so a failing case can be told apart.
        EXPECT_EQ(pf::MessageBoxShow(L"Body text", L"Caption", c.style), c.answer) << c.style;
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("Caption"), std::string::npos);
        EXPECT_NE(printed.find("Body text"), std::string::npos);
    }
}

TEST_F(MessageBoxes, ResetForgetsEverything) {
    pf::PushMessageBoxAnswer(pf::IDNO);
    pf::SetMessageBoxDefaultAnswer(pf::IDNO);
    pf::SetMessageBoxUnavailable(true);
    pf::MessageBoxShow(L"t", L"c", pf::MB_OK);
    // Reset drops the script, the default answer, the unavailable flag and the record, so an
    // unscripted MB_YESNO afterwards answers its first button, IDYES, and the capture absorbs its
    // printout.
    pf::ResetMessageBoxes();
    EXPECT_TRUE(pf::MessageBoxesShown().empty());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pf::MessageBoxShow(L"t", L"c", pf::MB_YESNO), pf::IDYES);
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
