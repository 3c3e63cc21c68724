// Dialogs of the Win32 stand-in: a dialog and its controls as records built from the template,
// driven by the dialog procedure and shown by a backend (GTK 3 on a desktop, or headless with
// the state in memory only). Tests drive headless dialogs through the user actions below.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "win32_dialog_template.h"

namespace win32 {

enum class ControlKind { PushButton, CheckBox, RadioButton, GroupBox, Text, Bitmap, ComboBox, Trackbar, Other };

struct Dialog;

struct ComboItem {
  std::string text;
  LPARAM data = 0;
};

struct DialogControl {
  HWND handle = nullptr;
  Dialog* dialog = nullptr;
  int id = 0;
  ControlKind kind = ControlKind::Other;
  DWORD style = 0;
  RECT rect = {};  // pixels, in the dialog's client coordinates
  std::string text;
  int bitmapId = -1;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  bool isDefault = false;
  std::vector<ComboItem> items;
  int selection = -1;
  int rangeMin = 0, rangeMax = 100, position = 0, pageSize = 20;
  void* widget = nullptr;  // the backend's
};

struct Dialog {
  HWND handle = nullptr;
  HWND owner = nullptr;
  int templateId = 0;
  DLGPROC procedure = nullptr;
  std::string title;
  DWORD style = 0;
  RECT rect = {};  // pixels: the window in desktop coordinates (client area, no frame)
  std::vector<std::unique_ptr<DialogControl>> controls;
  bool ended = false;
  INT_PTR result = 0;
  void* window = nullptr;  // the backend's
};

// What shows a dialog. All calls come from the dialog's thread.
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Pixels per 4 horizontal and per 8 vertical dialog units of the template's font.
  virtual void BaseUnits(const DialogTemplate& dialogTemplate, int* baseX, int* baseY) = 0;
  virtual bool Open(Dialog& dialog) = 0;
  // Shows the dialog and returns once it has ended.
  virtual void Run(Dialog& dialog) = 0;
  virtual void ControlChanged(DialogControl& control) = 0;
  virtual void DialogChanged(Dialog& dialog) = 0;
  virtual void Close(Dialog& dialog) = 0;
};

DialogBackend& HeadlessDialogBackend();
// The GTK backend, or null when there is no desktop to show it on.
DialogBackend* DesktopDialogBackend();

// Records by handle; null for handles that are not dialogs or controls of this process.
Dialog* FindDialog(HWND handle);
DialogControl* FindDialogControl(HWND handle);
bool IsDialogWindow(HWND handle);

// Window functions that the window part hands over for dialog handles.
LRESULT DialogSendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DialogShowWindow(HWND handle, int command);
BOOL DialogGetWindowRect(HWND handle, LPRECT rect);

// ---- User actions: what a click or a drag does, then the notification it sends ----
// An auto check box toggles (or takes `checked` when the backend already changed it), an auto
// radio button checks itself and clears its group, then the dialog gets WM_COMMAND BN_CLICKED.
// Disabled or hidden controls ignore the user.
void UserClick(DialogControl& control);
void UserSetCheck(DialogControl& control, bool checked);
void UserSelect(DialogControl& control, int index);          // CBN_SELCHANGE, then CBN_SELENDOK
void UserMoveTrackbar(DialogControl& control, int position);  // WM_HSCROLL thumb-track, position, end
void UserClose(Dialog& dialog);                               // WM_COMMAND IDCANCEL, as Escape does

// ---- Test control ----
// Forces the headless backend even when a desktop is there.
void UseHeadlessDialogs(bool headless);
// Called for each headless modal dialog once it is initialised; it plays the user. A dialog
// that has not ended when it returns ends with IDCANCEL, as nobody can answer it.
using HeadlessDialogDriver = std::function<void(HWND dialog, int templateId)>;
void SetHeadlessDialogDriver(HeadlessDialogDriver driver);
// A modeless headless dialog from a template resource, initialised with WM_INITDIALOG; tests
// send it messages and user actions, then destroy it.
HWND CreateDialogForTest(int templateId, DLGPROC procedure, LPARAM initParam);
void DestroyDialogForTest(HWND dialog);
void ClickDialogControl(HWND dialog, int id);
void SelectDialogItem(HWND dialog, int id, int index);
void DragDialogTrackbar(HWND dialog, int id, int position);
const DialogControl* DialogControlForTest(HWND dialog, int id);

}  // namespace win32
