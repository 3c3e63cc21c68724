// Dialog records and the dialog functions of the Win32 stand-in: DialogBoxParamA builds the
// records from an RT_DIALOG template, the control messages change their state, and the
// backend mirrors every change. Programmatic changes notify nobody; only user actions do.
#include "win32_dialog.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <unordered_map>

#include <commctrl.h>

#include "win32_window_internal.h"

namespace win32 {
namespace {

// Keeps the dialogs and their controls as plain records and implements the Win32 dialog calls on
// them. DialogBoxParamA chooses a backend, builds the records, sends WM_INITDIALOG, lets the
// backend run the dialog and then destroys it; EndDialog only marks the end. Control messages
// change a record and tell the backend, while the User functions do the same on behalf of a user
// and then call the dialog procedure. The maps in this state resolve handles, so a record has to
// be entered after it is built and removed before it is freed.
struct DialogState {
  std::unordered_map<HWND, Dialog*> dialogs;
  std::unordered_map<HWND, DialogControl*> controls;
  bool forceHeadless = false;
  HeadlessDialogDriver driver;
};

DialogState& State() {
  static DialogState state;
  return state;
}

// Sorts a template item by class name, ignoring case, and for buttons by the low four style bits.
// Auto and plain variants share a kind; IsAuto tells them apart later from the stored style. An
// unknown class becomes Other instead of failing the whole dialog.
ControlKind KindOf(const DialogItemTemplate& item) {
  const DWORD type = item.style & 0xF;
  if (strcasecmp(item.className.c_str(), "Button") == 0) {
    switch (type) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: return ControlKind::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
      case BS_GROUPBOX: return ControlKind::GroupBox;
      default: return ControlKind::PushButton;
    }
  }
  if (strcasecmp(item.className.c_str(), "Static") == 0) {
    // Static controls keep their type in five bits, one more than is used for buttons.
    return (item.style & 0x1F) == SS_BITMAP ? ControlKind::Bitmap : ControlKind::Text;
  }
  if (strcasecmp(item.className.c_str(), "ComboBox") == 0) return ControlKind::ComboBox;
  if (strcasecmp(item.className.c_str(), TRACKBAR_CLASSA) == 0) return ControlKind::Trackbar;
  return ControlKind::Other;
}

// The type bits have this meaning for buttons only, so callers check the kind first.
bool IsAuto(const DialogControl& control) {
  const DWORD type = control.style & 0xF;
  return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON;
}

DialogBackend& BackendOf(const Dialog& dialog);

void Changed(DialogControl& control) { BackendOf(*control.dialog).ControlChanged(control); }

// Runs the procedure directly and hands back its result. It may call back into any dialog
// function, EndDialog included, and the record stays valid because EndDialog does not free it.
INT_PTR Notify(Dialog& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return dialog.procedure != nullptr ? dialog.procedure(dialog.handle, message, wParam, lParam) : FALSE;
}

// The id travels in the low word of wParam, the notification code in the high word.
void NotifyCommand(DialogControl& control, WORD code) {
  Notify(*control.dialog, WM_COMMAND, MAKEWPARAM(control.id, code), reinterpret_cast<LPARAM>(control.handle));
}

// Returns the first control in template order, so of several that share an id only that one can be
// reached. A null dialog is accepted, which lets callers pass on the result of FindDialog
// unchecked.
DialogControl* ControlById(Dialog* dialog, int id) {
  if (dialog == nullptr) return nullptr;
  for (auto& control : dialog->controls) {
    if (control->id == id) return control.get();
  }
  return nullptr;
}

// Which backend shows a dialog is decided once, when it is created.
std::unordered_map<const Dialog*, DialogBackend*>& Backends() {
  static std::unordered_map<const Dialog*, DialogBackend*> backends;
  return backends;
}

// A dialog without an entry gets the headless backend, so there is a valid reference in every
// case.
DialogBackend& BackendOf(const Dialog& dialog) {
  auto it = Backends().find(&dialog);
  return it != Backends().end() ? *it->second : HeadlessDialogBackend();
}

// Creates and registers the records but neither opens the dialog nor calls its procedure. The
// caller owns the result and has to release it through DestroyDialog. On null nothing was
// registered.
Dialog* BuildDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, DialogBackend& backend) {
  HRSRC resource = FindResourceA(instance, templateName, RT_DIALOG);
  if (resource == nullptr) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  DialogTemplate parsed;
  if (!ParseDialogTemplate(bytes, SizeofResource(instance, resource), &parsed)) {
    fprintf(stderr, "dialogs: template %d is malformed\n",
            IS_INTRESOURCE(templateName) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)) : -1);
    return nullptr;
  }
  int baseX = 6, baseY = 13;
  // Asked before any record exists, because all rectangles below depend on the answer. The values
  // above stand if the backend leaves them alone.
  backend.BaseUnits(parsed, &baseX, &baseY);
  // Positions and sizes convert separately and round, as MulDiv does in Windows.
  auto mulDiv = [](int value, int numerator, int denominator) {
    // Rounds to the nearest whole number, halves away from zero: 3 x 6 / 4 = 4.5 gives (36 + 4) /
    // 8 = 5, and -3 gives -5.
    const int product = value * numerator;
    return product >= 0 ? (2 * product + denominator) / (2 * denominator) : -((-2 * product + denominator) / (2 * denominator));
  };
  auto toRect = [&](int x, int y, int cx, int cy) {
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. With 6 and 13, a size of 50 x 14 becomes 75 x 23. The width is rounded apart from
    // the position, so equal controls stay equal wherever they are.
    const LONG left = mulDiv(x, baseX, 4);
    const LONG top = mulDiv(y, baseY, 8);
    return RECT{left, top, left + mulDiv(cx, baseX, 4), top + mulDiv(cy, baseY, 8)};
  };

  auto* dialog = new Dialog;
  // The record's address serves as the handle, unique while the record lives. Lookups go through
  // the maps and do not cast it back, so a stale or foreign handle is simply not found.
  dialog->handle = reinterpret_cast<HWND>(dialog);
  dialog->owner = owner;
  // A template named by a string has no number and is reported as 0.
  dialog->templateId = IS_INTRESOURCE(templateName) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)) : 0;
  dialog->procedure = procedure;
  dialog->title = parsed.title;
  dialog->style = parsed.style;
  dialog->rect = toRect(parsed.x, parsed.y, parsed.cx, parsed.cy);
  for (const DialogItemTemplate& item : parsed.items) {
    auto control = std::make_unique<DialogControl>();
    control->handle = reinterpret_cast<HWND>(control.get());
    // A plain back pointer is enough, since the dialog owns its controls and they go with it.
    control->dialog = dialog;
    control->id = item.id;
    control->kind = KindOf(item);
    control->style = item.style;
    // Relative to the dialog's corner, not to the screen; DialogGetWindowRect adds the dialog's
    // position.
    control->rect = toRect(item.x, item.y, item.cx, item.cy);
    control->text = item.text;
    control->bitmapId = control->kind == ControlKind::Bitmap ? item.textOrdinal : -1;
    control->enabled = (item.style & WS_DISABLED) == 0;
    control->visible = (item.style & WS_VISIBLE) != 0;
    control->isDefault = control->kind == ControlKind::PushButton && (item.style & 0xF) == BS_DEFPUSHBUTTON;
    // The map keeps the raw address. Moving the owning pointer into the vector, or growing the
    // vector, does not move the control itself.
    State().controls[control->handle] = control.get();
    dialog->controls.push_back(std::move(control));
  }
  State().dialogs[dialog->handle] = dialog;
  Backends()[dialog] = &backend;
  return dialog;
}

void DestroyDialog(Dialog* dialog) {
  // The backend closes first, while the handles still resolve and the records exist. The map
  // entries go next, because deleting the dialog frees the controls they point to.
  BackendOf(*dialog).Close(*dialog);
  for (auto& control : dialog->controls) State().controls.erase(control->handle);
  State().dialogs.erase(dialog->handle);
  Backends().erase(dialog);
  delete dialog;
}

// Offers the first WS_TABSTOP control as wParam, or null when there is none. The procedure's
// answer is not used.
void Initialise(Dialog& dialog, LPARAM initParam) {
  HWND focus = nullptr;
  for (auto& control : dialog.controls) {
    if ((control->style & WS_TABSTOP) != 0) {
      focus = control->handle;
      break;
    }
  }
  Notify(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam);
}

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// One record type holds the state of all kinds, so the message alone selects the action and the
// control's kind is not checked. Messages that alter something visible end in Changed; those that
// only store or read a value do not.
LRESULT ControlMessage(DialogControl& c, UINT message, WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(wParam);
  // Worked out up front for the list messages, which pass an index in wParam; the others ignore
  // it. A wParam of -1 becomes index -1 and counts as invalid.
  const bool validIndex = index >= 0 && index < static_cast<int>(c.items.size());
  switch (message) {
    case WM_SETTEXT:
      c.text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
      Changed(c);
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(c.text.size());
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      // wParam is the buffer size including the final zero. With a size of 5, "Cancel" is cut to
      // "Canc" and 4 is returned.
      const size_t length = std::min(c.text.size(), static_cast<size_t>(wParam) - 1);
      memcpy(reinterpret_cast<char*>(lParam), c.text.data(), length);
      reinterpret_cast<char*>(lParam)[length] = '\0';
      return static_cast<LRESULT>(length);
    }
    case BM_GETCHECK:
      return c.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      // Any value other than BST_CHECKED clears the mark. Other radio buttons of the group stay as
      // they are; only UserSetCheck deals with them.
      c.checked = wParam == BST_CHECKED;
      Changed(c);
      return 0;
    case CB_RESETCONTENT:
      c.items.clear();
      // The selection is an index into the list just emptied, so it must not survive it.
      c.selection = -1;
      Changed(c);
      return 0;
    case CB_ADDSTRING:
      c.items.push_back({lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", 0});
      Changed(c);
      // Items are appended in the order of the calls, without sorting, so the new index is the
      // last one: 0 for the first item.
      return static_cast<LRESULT>(c.items.size() - 1);
    case CB_GETCOUNT:
      return static_cast<LRESULT>(c.items.size());
    case CB_SETITEMDATA:
      // The data is a value for the program that is not displayed, so the backend is not told.
      if (!validIndex) return CB_ERR;
      c.items[static_cast<size_t>(index)].data = lParam;
      return 0;
    case CB_GETITEMDATA:
      // An item whose stored data is -1 cannot be told from an error, since CB_ERR has the same
      // value.
      return validIndex ? c.items[static_cast<size_t>(index)].data : CB_ERR;
    case CB_SETCURSEL:
      // An invalid index clears the selection. The result is CB_ERR then, even when the caller
      // passed -1 to clear it on purpose.
      c.selection = validIndex ? index : -1;
      Changed(c);
      return validIndex ? index : CB_ERR;
    case CB_GETCURSEL:
      return c.selection >= 0 ? c.selection : CB_ERR;
    case CB_GETLBTEXTLEN:
      return validIndex ? static_cast<LRESULT>(c.items[static_cast<size_t>(index)].text.size()) : CB_ERR;
    case CB_GETLBTEXT:
      if (!validIndex || lParam == 0) return CB_ERR;
      // The caller's buffer holds at least CB_GETLBTEXTLEN + 1 characters, as on Windows.
      strcpy(reinterpret_cast<char*>(lParam), c.items[static_cast<size_t>(index)].text.c_str());
      return static_cast<LRESULT>(c.items[static_cast<size_t>(index)].text.size());
    case TBM_SETRANGE:
      // Each half of lParam is read as a signed 16-bit number, so MAKELONG(-10, 10) sets a range
      // from -10 to 10.
      c.rangeMin = static_cast<short>(LOWORD(lParam));
      c.rangeMax = static_cast<short>(HIWORD(lParam));
      // A position outside the new range is pulled to its nearer end: 50 becomes 10 when the range
      // shrinks to 0 to 10.
      c.position = Clamp(c.position, c.rangeMin, c.rangeMax);
      Changed(c);
      return 0;
    case TBM_SETPOS:
      c.position = Clamp(static_cast<int>(lParam), c.rangeMin, c.rangeMax);
      Changed(c);
      return 0;
    case TBM_GETPOS:
      return c.position;
    case TBM_GETRANGEMIN:
      return c.rangeMin;
    case TBM_GETRANGEMAX:
      return c.rangeMax;
    case TBM_SETPAGESIZE: {
      // The caller expects the old page size back, so it is saved before being overwritten.
      const int previous = c.pageSize;
      c.pageSize = static_cast<int>(lParam);
      return previous;
    }
    case TBM_GETPAGESIZE:
      return c.pageSize;
    default:
      return 0;
  }
}

}  // namespace

// ---- Lookup and the window functions for dialog handles ----

Dialog* FindDialog(HWND handle) {
  auto it = State().dialogs.find(handle);
  return it != State().dialogs.end() ? it->second : nullptr;
}

DialogControl* FindDialogControl(HWND handle) {
  auto it = State().controls.find(handle);
  return it != State().controls.end() ? it->second : nullptr;
}

bool IsDialogWindow(HWND handle) { return FindDialog(handle) != nullptr || FindDialogControl(handle) != nullptr; }

// Controls are tried first, then dialogs. For a dialog only WM_SETTEXT is handled here, and the
// procedure does not see it; other messages go straight to the procedure. An unknown handle yields
// 0.
LRESULT DialogSendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (DialogControl* control = FindDialogControl(handle)) return ControlMessage(*control, message, wParam, lParam);
  Dialog* dialog = FindDialog(handle);
  if (dialog == nullptr) return 0;
  if (message == WM_SETTEXT) {
    dialog->title = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
    BackendOf(*dialog).DialogChanged(*dialog);
    return TRUE;
  }
  return Notify(*dialog, message, wParam, lParam);
}

// Works on controls only; a dialog's own handle gives FALSE. The result is the previous
// visibility, not success, so FALSE also comes back when a hidden control is shown.
BOOL DialogShowWindow(HWND handle, int command) {
  DialogControl* control = FindDialogControl(handle);
  if (control == nullptr) return FALSE;
  const bool wasVisible = control->visible;
  control->visible = command != SW_HIDE;
  Changed(*control);
  return wasVisible ? TRUE : FALSE;
}

// Answers in screen coordinates. With the dialog's left edge at 100, a control from 10 to 60 is
// reported as 110 to 160.
BOOL DialogGetWindowRect(HWND handle, LPRECT rect) {
  if (rect == nullptr) return FALSE;
  if (Dialog* dialog = FindDialog(handle)) {
    *rect = dialog->rect;
    return TRUE;
  }
  DialogControl* control = FindDialogControl(handle);
  if (control == nullptr) return FALSE;
  const RECT& origin = control->dialog->rect;
  *rect = {origin.left + control->rect.left, origin.top + control->rect.top, origin.left + control->rect.right,
           origin.top + control->rect.bottom};
  return TRUE;
}

// ---- User actions ----

void UserSetCheck(DialogControl& control, bool checked) {
  // A user cannot operate a disabled or hidden control, so nothing changes and no message is sent.
  // Programs can still alter such a control through ControlMessage.
  if (!control.enabled || !control.visible) return;
  if (control.kind == ControlKind::RadioButton && IsAuto(control)) {
    // An auto radio button clears the others of its group: the run of radio buttons it is in.
    auto& all = control.dialog->controls;
    auto self = std::find_if(all.begin(), all.end(), [&](auto& c) { return c.get() == &control; });
    auto first = self;
    while (first != all.begin() && (*first)->kind == ControlKind::RadioButton && ((*first)->style & WS_GROUP) == 0) {
      --first;
    }
    for (auto it = first; it != all.end() && (*it)->kind == ControlKind::RadioButton; ++it) {
      if (it != first && ((*it)->style & WS_GROUP) != 0) break;
      if (it->get() != &control && (*it)->checked) {
        (*it)->checked = false;
        Changed(**it);
      }
    }
  }
  // Plain check boxes and radio buttons keep their state here; the dialog procedure has to set it
  // when it receives BN_CLICKED.
  if ((control.kind == ControlKind::CheckBox || control.kind == ControlKind::RadioButton) && IsAuto(control)) {
    control.checked = checked;
    Changed(control);
  }
  // Sent after the state is updated, so a procedure that asks IsDlgButtonChecked sees the new
  // value. Push buttons take only this step.
  NotifyCommand(control, BN_CLICKED);
}

void UserClick(DialogControl& control) {
  // Clicking a radio button can only turn it on, while a check box flips. For a push button the
  // value has no effect.
  const bool next = control.kind == ControlKind::RadioButton ? true : !control.checked;
  UserSetCheck(control, next);
}

void UserSelect(DialogControl& control, int index) {
  // Unlike CB_SETCURSEL, an index out of range leaves the current selection untouched.
  if (!control.enabled || !control.visible || index < 0 || index >= static_cast<int>(control.items.size())) return;
  control.selection = index;
  Changed(control);
  // The selection is stored before both notifications, so a handler that sends CB_GETCURSEL gets
  // the new index.
  NotifyCommand(control, CBN_SELCHANGE);
  NotifyCommand(control, CBN_SELENDOK);
}

void UserMoveTrackbar(DialogControl& control, int position) {
  if (!control.enabled || !control.visible) return;
  control.position = Clamp(position, control.rangeMin, control.rangeMax);
  Changed(control);
  Dialog& dialog = *control.dialog;
  const auto handle = reinterpret_cast<LPARAM>(control.handle);
  // Imitates a whole drag: a tracking step, the release and the end of scrolling. The first two
  // carry the position in the high word of wParam. The last one carries 0, so a handler that
  // reacts to it has to ask with TBM_GETPOS.
  Notify(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, control.position), handle);
  Notify(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, control.position), handle);
  Notify(dialog, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), handle);
}

// Looks like a click on Cancel, but with no control handle in lParam. The dialog stays open unless
// its procedure calls EndDialog.
void UserClose(Dialog& dialog) { Notify(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

// ---- Test control ----

void UseHeadlessDialogs(bool headless) { State().forceHeadless = headless; }

void SetHeadlessDialogDriver(HeadlessDialogDriver driver) { State().driver = std::move(driver); }

// Does what DialogBoxParamA does up to the point of running the dialog, on the headless backend in
// every case. The dialog stays alive, even if its procedure ends it at once, until
// DestroyDialogForTest is called.
HWND CreateDialogForTest(int templateId, DLGPROC procedure, LPARAM initParam) {
  Dialog* dialog = BuildDialog(nullptr, MAKEINTRESOURCEA(templateId), nullptr, procedure, HeadlessDialogBackend());
  if (dialog == nullptr) return nullptr;
  HeadlessDialogBackend().Open(*dialog);
  Initialise(*dialog, initParam);
  return dialog->handle;
}

void DestroyDialogForTest(HWND handle) {
  if (Dialog* dialog = FindDialog(handle)) DestroyDialog(dialog);
}

// An unknown dialog or id is ignored silently, so a test has to check the effect of the click.
void ClickDialogControl(HWND dialog, int id) {
  if (DialogControl* control = ControlById(FindDialog(dialog), id)) UserClick(*control);
}

void SelectDialogItem(HWND dialog, int id, int index) {
  if (DialogControl* control = ControlById(FindDialog(dialog), id)) UserSelect(*control, index);
}

void DragDialogTrackbar(HWND dialog, int id, int position) {
  if (DialogControl* control = ControlById(FindDialog(dialog), id)) UserMoveTrackbar(*control, position);
}

const DialogControl* DialogControlForTest(HWND dialog, int id) { return ControlById(FindDialog(dialog), id); }

// ---- Headless backend ----

namespace {

// Shows nothing and mirrors nothing, since the records already hold the whole state. It lets
// dialogs run where there is no display.
class HeadlessBackend : public DialogBackend {
 public:
  // The base units of 8-point MS Sans Serif at 96 dots per inch.
  void BaseUnits(const DialogTemplate&, int* baseX, int* baseY) override {
    *baseX = 6;
    *baseY = 13;
  }
  bool Open(Dialog&) override { return true; }
  void Run(Dialog& dialog) override {
    // The driver plays the user and acts on the dialog before it returns; there is no message loop
    // to wait in.
    if (State().driver) {
      State().driver(dialog.handle, dialog.templateId);
    } else {
      fprintf(stderr, "dialogs: no display to show dialog %d; it ends with Cancel\n", dialog.templateId);
    }
    // A driver that returns without ending the dialog counts as Cancel, so the caller of
    // DialogBoxParamA gets an answer in any case.
    if (!dialog.ended) {
      dialog.ended = true;
      dialog.result = IDCANCEL;
    }
  }
  void ControlChanged(DialogControl&) override {}
  void DialogChanged(Dialog&) override {}
  void Close(Dialog&) override {}
};

}  // namespace

DialogBackend& HeadlessDialogBackend() {
  static HeadlessBackend backend;
  return backend;
}

}  // namespace win32

// ---- The Win32 functions ----

using win32::Dialog;
using win32::DialogControl;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                               LPARAM initParam) {
  // The backend is chosen before the dialog is built, because its base units determine all sizes.
  // With no desktop backend to be had, the headless one steps in.
  win32::DialogBackend* desktop = win32::State().forceHeadless ? nullptr : win32::DesktopDialogBackend();
  win32::DialogBackend& backend = desktop != nullptr ? *desktop : win32::HeadlessDialogBackend();
  Dialog* dialog = win32::BuildDialog(instance, templateName, owner, dialogProc, backend);
  if (dialog == nullptr) {
    // BuildDialog returns null for a missing and for a malformed template alike, so both set this
    // error.
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  if (!backend.Open(*dialog)) {
    // The records are already registered at this point, so they have to be taken back although
    // nothing was shown.
    win32::DestroyDialog(dialog);
    return -1;
  }
  win32::Initialise(*dialog, initParam);
  // The procedure may have called EndDialog during WM_INITDIALOG; running the backend would then
  // show a dialog that is already over.
  if (!dialog->ended) backend.Run(*dialog);
  // Copied first, because DestroyDialog frees the record that holds it.
  const INT_PTR result = dialog->result;
  win32::DestroyDialog(dialog);
  return result;
}

// Called from within the dialog procedure as a rule, while callers further up still use the
// record. It therefore only stores the result and marks the end; DialogBoxParamA destroys the
// dialog once the backend has returned.
BOOL WINAPI EndDialog(HWND handle, INT_PTR result) {
  Dialog* dialog = win32::FindDialog(handle);
  if (dialog == nullptr) return FALSE;
  dialog->ended = true;
  dialog->result = result;
  // The backend is told through the same call as for a new title or position, so it has to look at
  // the ended flag itself.
  win32::BackendOf(*dialog).DialogChanged(*dialog);
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  DialogControl* control = win32::ControlById(win32::FindDialog(dialog), id);
  return control != nullptr ? control->handle : nullptr;
}

// 0 means that the handle is not a control, but it is also what a control with the id 0 returns.
int WINAPI GetDlgCtrlID(HWND handle) {
  DialogControl* control = win32::FindDialogControl(handle);
  return control != nullptr ? control->id : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogControl* control = win32::ControlById(win32::FindDialog(dialog), id);
  // A missing control yields 0, which many messages also return on success.
  return control != nullptr ? win32::ControlMessage(*control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  DialogControl* control = win32::ControlById(win32::FindDialog(dialog), id);
  if (control == nullptr) return FALSE;
  win32::ControlMessage(*control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return TRUE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int capacity) {
  DialogControl* control = win32::ControlById(win32::FindDialog(dialog), id);
  // A negative capacity would turn into a huge unsigned size further on, so it is refused here.
  // The buffer is left untouched in that case.
  if (control == nullptr || capacity <= 0) return 0;
  return static_cast<UINT>(
      win32::ControlMessage(*control, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(text)));
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  DialogControl* control = win32::ControlById(win32::FindDialog(dialog), id);
  if (control == nullptr) return FALSE;
  win32::ControlMessage(*control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  DialogControl* control = win32::ControlById(win32::FindDialog(dialog), id);
  return control != nullptr && control->checked ? BST_CHECKED : BST_UNCHECKED;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  if (win32::IsDialogWindow(window)) {
    win32::DialogSendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return TRUE;
  }
  // An ordinary window keeps its title in its own record, apart from the dialog maps.
  win32::WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  record->title = text != nullptr ? text : "";
  return TRUE;
}

int WINAPI GetWindowTextA(HWND window, LPSTR text, int capacity) {
  if (text == nullptr || capacity <= 0) return 0;
  // Stays empty for an unknown handle, so the caller gets an empty string and 0 instead of an
  // unchanged buffer.
  std::string title;
  if (Dialog* dialog = win32::FindDialog(window)) {
    title = dialog->title;
  } else if (DialogControl* control = win32::FindDialogControl(window)) {
    title = control->text;
  } else if (win32::WindowRecord* record = win32::FindWindowRecord(window)) {
    title = record->title;
  }
  // One place is kept for the final zero; a capacity of 1 yields just that.
  const size_t length = std::min(title.size(), static_cast<size_t>(capacity) - 1);
  memcpy(text, title.data(), length);
  text[length] = '\0';
  return static_cast<int>(length);
}

// Returns whether the window was disabled before, not whether the call worked. Controls keep a
// separate flag, while ordinary windows use the WS_DISABLED bit of their style, and
// IsWindowEnabled reads each from the same place.
BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  if (DialogControl* control = win32::FindDialogControl(window)) {
    const bool wasDisabled = !control->enabled;
    control->enabled = enable != FALSE;
    win32::Changed(*control);
    return wasDisabled ? TRUE : FALSE;
  }
  win32::WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  const bool wasDisabled = (record->style & WS_DISABLED) != 0;
  record->style = enable ? record->style & ~static_cast<DWORD>(WS_DISABLED) : record->style | WS_DISABLED;
  return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  if (DialogControl* control = win32::FindDialogControl(window)) return control->enabled ? TRUE : FALSE;
  // Dialogs carry no enabled state, so a live one counts as enabled.
  if (win32::FindDialog(window) != nullptr) return TRUE;
  win32::WindowRecord* record = win32::FindWindowRecord(window);
  return record != nullptr && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  if (DialogControl* control = win32::FindDialogControl(window)) return control->visible ? TRUE : FALSE;
  // A dialog counts as visible for as long as its record exists.
  if (win32::FindDialog(window) != nullptr) return TRUE;
  win32::WindowRecord* record = win32::FindWindowRecord(window);
  return record != nullptr && (record->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  RECT* rect = nullptr;
  Dialog* dialog = win32::FindDialog(window);
  DialogControl* control = win32::FindDialogControl(window);
  if (dialog != nullptr) rect = &dialog->rect;
  if (control != nullptr) rect = &control->rect;
  // Only dialogs and their controls can be moved here; ordinary windows get FALSE. A control's
  // position is relative to its dialog, a dialog's to the screen.
  if (rect == nullptr) return FALSE;
  if ((flags & SWP_NOMOVE) == 0) {
    // The size is taken before the rectangle is replaced, so a pure move keeps it: {10, 10, 60,
    // 30} moved to 20, 5 becomes {20, 5, 70, 25}.
    const LONG width = rect->right - rect->left;
    const LONG height = rect->bottom - rect->top;
    *rect = {x, y, x + width, y + height};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    // Comes after the move, so the new size is measured from the new corner.
    rect->right = rect->left + cx;
    rect->bottom = rect->top + cy;
  }
  if (control != nullptr) win32::Changed(*control);
  if (dialog != nullptr) win32::BackendOf(*dialog).DialogChanged(*dialog);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  // Neither SWP_NOMOVE nor SWP_NOSIZE is passed, so position and size are both applied.
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  if (point == nullptr) return FALSE;
  RECT origin = {};
  if (Dialog* dialog = win32::FindDialog(window)) {
    origin = dialog->rect;
  } else if (win32::FindDialogControl(window) != nullptr) {
    // A control's own rectangle is relative to its dialog, so the screen position is needed. With
    // the dialog at 100 and the control at 10, the screen x of 115 becomes 5.
    win32::DialogGetWindowRect(window, &origin);
  } else if (win32::WindowRecord* record = win32::FindWindowRecord(window)) {
    origin = record->clientRect;
  } else {
    return FALSE;
  }
  point->x -= origin.left;
  point->y -= origin.top;
  return TRUE;
}
