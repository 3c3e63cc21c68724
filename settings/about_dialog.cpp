// The About box: caption and button from the UI texts, the about lines in its seven statics.
#include "settings/about_dialog.h"

#include "settings/ui_text_table.h"

void ShowAboutDialog(HWND owner) {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kAboutDialogTemplate), owner, AboutDialogProc, 0);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowTextA(dialog, GetUIText("about"));
      SetDlgItemTextA(dialog, IDOK, GetUIText("ok"));
      for (int i = 0; i < kAboutLineCount; ++i) SetDlgItemTextA(dialog, kFirstAboutLine + i, AboutLines[i]);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
