/*
 * Tests the QelMessageBox helpers against the simulated Windows message box. Answers are queued
 * with PushMessageBoxAnswer, or the box is made unavailable, and each box shown is recorded with
 * its style, text and title. Each helper shows one box and turns the pressed button into a
 * QelError code that carries no message. A box that cannot be shown gives the same code as the
 * helper's negative or cancelling answer. ConfirmYesNo is true only for Yes.
 */
#include "common/foundation/QelMessageBox.h"
#include "platform/windows/WinMessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using quelmarin::QelError;
using quelmarin::QelString;
namespace QelMessageBox = quelmarin::QelMessageBox;
namespace platform = quelmarin::platform;

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ResetMessageBoxes(); }
    void TearDown() override { platform::ResetMessageBoxes(); }
};

using Ask = std::function<QelError(const QelString&, const QelString&)>;

// The asking styles add a warning icon and make the second button the default, while Show uses
// MB_OK alone.
TEST_F(MessageBoxTest, ButtonsBecomeResultCodes) {
    constexpr int kNotShown = -1;
    const unsigned yesNo = platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2;
    const unsigned yesNoCancel = platform::MB_YESNOCANCEL | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2;
    const unsigned cancelTry = platform::MB_CANCELTRYCONTINUE | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2;
    struct Case {
        const char* name;
        Ask ask;
        int button;  // kNotShown: the box cannot be shown
        unsigned style;
        int code;
    };
    // An unavailable box gives the code of the safe answer: 0 for Show, 13 (No change) for
    // AskYesNo, and 4 (User Abort) where Cancel exists. Try Again gives 21 and Continue gives 22.
    const Case cases[] = {
        {"Show OK", QelMessageBox::Show, platform::IDOK, platform::MB_OK, 0},
        {"Show not shown", QelMessageBox::Show, kNotShown, platform::MB_OK, 0},
        {"AskYesNo Yes", QelMessageBox::AskYesNo, platform::IDYES, yesNo, 0},
        {"AskYesNo No", QelMessageBox::AskYesNo, platform::IDNO, yesNo, 13},
        {"AskYesNo not shown", QelMessageBox::AskYesNo, kNotShown, yesNo, 13},
        {"AskYesNoCancel Yes", QelMessageBox::AskYesNoCancel, platform::IDYES, yesNoCancel, 0},
        {"AskYesNoCancel No", QelMessageBox::AskYesNoCancel, platform::IDNO, yesNoCancel, 13},
        {"AskYesNoCancel Cancel or Escape", QelMessageBox::AskYesNoCancel, platform::IDCANCEL, yesNoCancel, 4},
        {"AskYesNoCancel not shown", QelMessageBox::AskYesNoCancel, kNotShown, yesNoCancel, 4},
        {"AskCancelTryContinue Cancel", QelMessageBox::AskCancelTryContinue, platform::IDCANCEL, cancelTry, 4},
        {"AskCancelTryContinue Try Again", QelMessageBox::AskCancelTryContinue, platform::IDTRYAGAIN, cancelTry,
         21},
        {"AskCancelTryContinue Continue", QelMessageBox::AskCancelTryContinue, platform::IDCONTINUE, cancelTry,
         22},
        {"AskCancelTryContinue not shown", QelMessageBox::AskCancelTryContinue, kNotShown, cancelTry, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting per case keeps one case's unavailable flag, queued answer and shown list out
        // of the next case.
        platform::ResetMessageBoxes();
        if (c.button == kNotShown) {
            platform::SetMessageBoxUnavailable(true);
        } else {
            platform::PushMessageBoxAnswer(c.button);
        }
        // Non-ASCII text checks that the text and title reach the box as unchanged wide strings.
        const QelError result = c.ask(QelString(L"Delete \u00E9t\u00E9.txt?"), QelString(L"Quelmarin"));
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_FALSE(result.HasMessage());
        const auto shown = platform::MessageBoxesShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].style, c.style);
        EXPECT_EQ(shown[0].text, L"Delete \u00E9t\u00E9.txt?");
        EXPECT_EQ(shown[0].title, L"Quelmarin");
    }
}

// The log holds three boxes even though the last one could not be shown, so an unavailable box is
// still recorded with its style.
TEST_F(MessageBoxTest, ConfirmationNeedsAYes) {
    platform::PushMessageBoxAnswer(platform::IDYES);
    EXPECT_TRUE(QelMessageBox::ConfirmYesNo(QelString("Overwrite?"), QelString("Copy")));
    platform::PushMessageBoxAnswer(platform::IDNO);
    EXPECT_FALSE(QelMessageBox::ConfirmYesNo(QelString("Overwrite?"), QelString("Copy")));
    // A box nobody could see confirms nothing.
    platform::SetMessageBoxUnavailable(true);
    EXPECT_FALSE(QelMessageBox::ConfirmYesNo(QelString("Overwrite?"), QelString("Copy")));

    const auto shown = platform::MessageBoxesShown();
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& box : shown) {
        EXPECT_EQ(box.style, platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
    }
}

}  // namespace
