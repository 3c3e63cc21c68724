// Dialogs from templates on the headless backend: layout, control messages, what user actions
// change and notify, modal runs, and malformed templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include <windows.h>

#include "win32_dialog.h"
#include "win32_dialog_template.h"

namespace {

// RecordingProc is a plain callback with no access to the fixture, so its log has to be global;
// tests clear it before they rely on its contents.
std::vector<std::string> g_messages;

// Turns the messages of interest into short strings, so that a test can compare their content and
// order in one line. It returns TRUE throughout, which for WM_INITDIALOG accepts the focus the
// dialog proposes.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // The low word is the control id and the high word the notification code, so a click on
    // control 11 reads "command 11 0".
    g_messages.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
    // The button's id becomes the result of the dialog, which is what the modal test gets back
    // from DialogBoxParamA.
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
  } else if (message == WM_HSCROLL) {
    g_messages.push_back("hscroll " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
  } else if (message == WM_INITDIALOG) {
    // Here wParam is the handle of the control about to get the focus and lParam the value passed
    // at creation.
    g_messages.push_back("init " + std::to_string(lParam) + " focus " +
                         std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(wParam))));
  }
  return TRUE;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing has to come before creation, because creating the dialog already records its init
    // message.
    g_messages.clear();
    dialog_ = win32::CreateDialogForTest(100, RecordingProc, 77);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override { win32::DestroyDialogForTest(dialog_); }

  // Joins the log and empties it, so each call covers just what happened since the last one. Tests
  // also call it for that effect alone, to drop earlier messages.
  std::string Messages() {
    std::string all;
    for (const std::string& m : g_messages) all += m + ";";
    g_messages.clear();
    return all;
  }

  HWND dialog_ = nullptr;
};

TEST_F(DialogTest, ControlsComeFromTheTemplateInPixels) {
  EXPECT_EQ(Messages(), "init 77 focus 11;");  // the first tab stop gets the focus
  char title[64];
  GetWindowTextA(dialog_, title, sizeof title);
  EXPECT_STREQ(title, "Test dialog");

  // 8-point MS Sans Serif: 6 x 13 pixels per 4 x 8 dialog units.
  RECT rect;
  ASSERT_TRUE(GetWindowRect(dialog_, &rect));
  // 300 pixels are 200 dialog units at 6 / 4, and 100 units at 13 / 8 give the 162.5 of the
  // height.
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 163);  // 162.5 rounds up
  const win32::DialogControl* trackbar = win32::DialogControlForTest(dialog_, 16);
  ASSERT_NE(trackbar, nullptr);
  EXPECT_EQ(trackbar->kind, win32::ControlKind::Trackbar);
  // 110 units across give 165 exactly, while 20 units down give 32.5, which rounds up to 33.
  EXPECT_EQ(trackbar->rect.left, 165);
  EXPECT_EQ(trackbar->rect.top, 33);
  EXPECT_EQ(trackbar->rect.right, 285);
  EXPECT_EQ(trackbar->rect.bottom, 53);

  struct Case {
    int id;
    win32::ControlKind kind;
    const char* text;
  } cases[] = {
      {10, win32::ControlKind::GroupBox, "group"},  {11, win32::ControlKind::CheckBox, "check"},
      {12, win32::ControlKind::RadioButton, "first"}, {15, win32::ControlKind::ComboBox, ""},
      {17, win32::ControlKind::Text, "centred"},    {1, win32::ControlKind::PushButton, "OK"},
      {-1, win32::ControlKind::Bitmap, ""},
  };
  for (const Case& c : cases) {
    // The id -1 is the customary one for static controls that no code addresses; the lookup still
    // finds the bitmap by it.
    const win32::DialogControl* control = win32::DialogControlForTest(dialog_, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->kind, c.kind) << c.id;
    EXPECT_EQ(control->text, c.text) << c.id;
  }
  EXPECT_EQ(win32::DialogControlForTest(dialog_, -1)->bitmapId, 7);
  EXPECT_TRUE(win32::DialogControlForTest(dialog_, 1)->isDefault);
  EXPECT_EQ(GetDlgItem(dialog_, 999), nullptr);
}

TEST_F(DialogTest, ProgramChangesNotifyNobody) {
  // Drops the init message, so that the empty log expected below speaks for the program's changes
  // alone.
  Messages();
  CheckDlgButton(dialog_, 11, BST_CHECKED);
  SetDlgItemTextA(dialog_, 17, "new text");
  SendDlgItemMessageA(dialog_, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SendDlgItemMessageA(dialog_, 15, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageA(dialog_, 16, TBM_SETPOS, TRUE, 40);
  EnableWindow(GetDlgItem(dialog_, 12), FALSE);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 11), static_cast<UINT>(BST_CHECKED));
  // Four bytes hold three characters and the terminator, so "new text" is cut to "new" and the
  // returned length is 3.
  char text[4];
  EXPECT_EQ(GetDlgItemTextA(dialog_, 17, text, sizeof text), 3u);  // cut to the buffer
  EXPECT_STREQ(text, "new");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 12)));
}

TEST_F(DialogTest, UserClicksToggleAutoButtonsThenNotify) {
  Messages();
  // The control changes its state before it notifies, and both clicks report the same code, so a
  // handler has to ask for the state to learn which way it went.
  win32::ClickDialogControl(dialog_, 11);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 11), static_cast<UINT>(BST_CHECKED));
  win32::ClickDialogControl(dialog_, 11);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 11), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(Messages(), "command 11 0;command 11 0;");

  // A radio button clears the others of its group, not the check box after the group.
  CheckDlgButton(dialog_, 14, BST_CHECKED);
  win32::ClickDialogControl(dialog_, 12);
  win32::ClickDialogControl(dialog_, 13);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 12), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 13), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 14), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(Messages(), "command 12 0;command 13 0;");

  // Disabled and hidden controls ignore the user.
  EnableWindow(GetDlgItem(dialog_, 11), FALSE);
  win32::ClickDialogControl(dialog_, 11);
  // Enabling the control again first makes the next click test hiding alone.
  EnableWindow(GetDlgItem(dialog_, 11), TRUE);
  ShowWindow(GetDlgItem(dialog_, 11), SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog_, 11)));
  win32::ClickDialogControl(dialog_, 11);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 11), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(Messages(), "");
}

TEST_F(DialogTest, ComboBoxKeepsItemsDataAndSelection) {
  HWND combo = GetDlgItem(dialog_, 15);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("800 x 600 32 bits")), 0);
  // CB_ADDSTRING returns the index of the new item. Sorted as text, "1024" would come before
  // "800", so index 1 also shows that insertion order is kept.
  EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("1024 x 768 32 bits")), 1);
  EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, 1, 42), 0);
  // With two items, index 2 is the first one past the end.
  EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, 2, 42), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 1, 0), 42);
  // As an unsigned WPARAM, -1 becomes the largest value, so the range check has to refuse it and
  // not wrap round to an item.
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, -1, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  char text[32];
  // The returned length, 18, leaves out the terminator that is also written to the buffer.
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 18);
  EXPECT_STREQ(text, "1024 x 768 32 bits");

  Messages();
  // Unlike CB_SETCURSEL, this plays the user's choice and so notifies, with the selection already
  // changed.
  win32::SelectDialogItem(dialog_, 15, 1);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Messages(), "command 15 1;command 15 9;");  // CBN_SELCHANGE, CBN_SELENDOK
  // An index outside the list is ignored without a notification.
  win32::SelectDialogItem(dialog_, 15, 7);
  EXPECT_EQ(Messages(), "");

  // Emptying the list must drop the selection too, or index 1 would point at an item that is gone.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(DialogTest, TrackbarClampsToItsRangeAndReportsDrags) {
  HWND trackbar = GetDlgItem(dialog_, 16);
  // The low word is the minimum and the high word the maximum, so positions 5 and 250 end up at 10
  // and 200.
  SendMessageA(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(10, 200));
  SendMessageA(trackbar, TBM_SETPOS, TRUE, 5);
  EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), 10);
  SendMessageA(trackbar, TBM_SETPOS, TRUE, 250);
  EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), 200);
  SendMessageA(trackbar, TBM_SETPAGESIZE, 0, 1);
  EXPECT_EQ(SendMessageA(trackbar, TBM_GETPAGESIZE, 0, 0), 1);
  Messages();
  win32::DragDialogTrackbar(dialog_, 16, 135);
  EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), 135);
  // A drag reports tracking (5), the final position (4) and the end of scrolling (8). The last one
  // carries 0 in its high word, so a handler must not take that for the position.
  EXPECT_EQ(Messages(), "hscroll 5 135;hscroll 4 135;hscroll 8 0;");
}

TEST_F(DialogTest, WindowsMoveAndResizeInTheirParentsCoordinates) {
  HWND ok = GetDlgItem(dialog_, IDOK);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(ok, &rect));
  POINT corner = {rect.left, rect.top};
  // GetWindowRect answers in screen coordinates, but SetWindowPos places a child relative to its
  // parent's client area, so the corner is converted first.
  ASSERT_TRUE(ScreenToClient(dialog_, &corner));
  EXPECT_EQ(corner.x, 165);
  EXPECT_EQ(corner.y, 130);
  // Moving up by 44 takes the top from 130 to 86; SWP_NOSIZE makes the two zeros for the size
  // meaningless, and the width stays 60.
  SetWindowPos(ok, nullptr, corner.x, corner.y - 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(win32::DialogControlForTest(dialog_, IDOK)->rect.top, 86);
  EXPECT_EQ(win32::DialogControlForTest(dialog_, IDOK)->rect.right - win32::DialogControlForTest(dialog_, IDOK)->rect.left, 60);

  RECT window;
  GetWindowRect(dialog_, &window);
  // With SWP_NOMOVE the position 0, 0 is ignored, so just the height shrinks.
  SetWindowPos(dialog_, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - 44,
               SWP_NOMOVE | SWP_NOZORDER);
  RECT after;
  GetWindowRect(dialog_, &after);
  EXPECT_EQ(after.left, window.left);
  EXPECT_EQ(after.bottom - after.top, window.bottom - window.top - 44);
}

TEST(DialogModal, HeadlessDriverPlaysTheUserAndEndDialogGivesTheResult) {
  win32::UseHeadlessDialogs(true);
  std::vector<int> seen;
  // The driver runs while DialogBoxParamA is still inside its modal run, and its clicks reach
  // RecordingProc, which ends the dialog on IDOK. It captures a local by reference, so it must be
  // removed before the test returns.
  win32::SetHeadlessDialogDriver([&](HWND dialog, int templateId) {
    seen.push_back(templateId);
    win32::ClickDialogControl(dialog, 11);
    win32::ClickDialogControl(dialog, IDOK);
  });
  g_messages.clear();
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, RecordingProc, 5), IDOK);
  EXPECT_EQ(seen, std::vector<int>{100});

  // Nobody to answer: the dialog ends with Cancel.
  win32::SetHeadlessDialogDriver(nullptr);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, RecordingProc, 5), IDCANCEL);
  // No dialog comes from template 101; the result -1 differs from both button ids, so callers can
  // tell failure from Cancel.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, RecordingProc, 5), -1);
  // The setting outlives the test, so it is switched back for those that follow.
  win32::UseHeadlessDialogs(false);
}

TEST(DialogTemplateReader, RefusesEveryTruncationOfARealTemplate) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(100), RT_DIALOG);
  ASSERT_NE(resource, nullptr);
  // The pointer leads straight into the loaded resource, so there is nothing to free, and the size
  // has to be asked for separately.
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
  const DWORD size = SizeofResource(nullptr, resource);
  win32::DialogTemplate parsed;
  // The full template has to parse first; otherwise the refusals in the loop would prove nothing
  // about the cuts.
  ASSERT_TRUE(win32::ParseDialogTemplate(bytes, size, &parsed));
  EXPECT_EQ(parsed.items.size(), 11u);
  EXPECT_EQ(parsed.fontFace, "Microsoft Sans Serif");
  EXPECT_EQ(parsed.items[9].id, IDOK);
  for (DWORD cut = 0; cut < size; ++cut) {
    // The last item's trailing words are its only optional bytes; everything shorter fails.
    std::vector<BYTE> copy(bytes, bytes + cut);
    // The copy ends exactly at the cut, so a read beyond it leaves the vector's storage, where a
    // memory checker can notice, instead of finding the template's real bytes. At cut 0 the reader
    // gets no bytes at all and still has to refuse.
    win32::DialogTemplate partial;
    EXPECT_FALSE(win32::ParseDialogTemplate(copy.data(), copy.size(), &partial)) << cut;
  }
}

}  // namespace
