// The configuration dialog's procedure. It works on the application's settings record
// directly; the screen-mode and anti-aliasing lists come from the current adapter's table.
#include "settings/config_dialog.h"

#include <stdio.h>
#include <string.h>

#include <commctrl.h>
#include <shellapi.h>

#include "settings/about_dialog.h"
#include "settings/default_settings.h"
#include "settings/ui_text_table.h"
#include "shell/saver_shell.h"

namespace {

// The texts of the dialog's controls, by UI text key.
struct ControlText {
  int id;
  const char* key;
};

// The About button and the gamma label are absent because their texts get a suffix, which
// InitConfigControls adds. Each key is looked up again whenever the controls are initialised.
constexpr ControlText kControlTexts[] = {
    {1117, "video_mode_selection"},
    {kUseDesktopSettingsBox, "use_desktop_settings"},
    {1118, "sound_control"},
    {kVolumeLabel, "master_volume:"},
    {kMusicBox, "enable_music"},
    {kEffectsBox, "enable_sfx"},
    {1119, "graphics"},
    {1122, "fullscreen_antialiasing"},
    {kMoreGrassBox, "use_more_grass"},
    {1120, "products"},
    {1124, "visit_our_official_web-site_for_more_great_3d_screensavers"},
    {1123, "misc_options"},
    {kShowFpsBox, "show_fps"},
    {kShowTimeBox, "show_time"},
    {kClock24hRadio, "24h_style"},
    {kClock12hRadio, "12h_style"},
    {kExitOnMouseMoveBox, "exit_on_mouse_move"},
    {kVisitButton, "visit..."},
    {kRestoreDefaultsButton, "restore_defaults"},
    {IDOK, "ok"},
    {IDCANCEL, "cancel"},
};

// The buttons below the "products" group move up by this much once, and the dialog shrinks
// with them, closing the gap the template leaves there.
constexpr int kButtonRowLift = 44;

// Returns a pointer into the shared device table, so what ListChosen writes through it becomes the
// application's current choice. The result is null when the table is empty or the index is out of
// range, and callers must test for that.
AdapterInfo* CurrentAdapter() {
  DeviceEnumeration& devices = TheApp->devices;
  if (devices.adapterCount <= 0 || devices.currentAdapter < 0 || devices.currentAdapter >= devices.adapterCount) {
    return nullptr;
  }
  return &devices.adapters[devices.currentAdapter];
}

void Log(const char* line) {
  if (TheApp->log != nullptr) TheApp->log->LogLine(line);
}

void CheckBox(HWND dialog, int id, int value) { CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED); }

void Enable(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE); }

// One slider serves both music and effects, so it stays usable while either is on. Call this after
// every change to Music or SFX.
void UpdateVolumeEnabling(HWND dialog) {
  const SaverSettings& s = TheApp->settings;
  Enable(dialog, kVolumeSlider, s.Music || s.SFX);
  Enable(dialog, kVolumeLabel, s.Music || s.SFX);
}

void SetGammaLabel(HWND dialog) {
  SetDlgItemTextA(dialog, kGammaLabel, FormatPercentLabel("gamma_control:", TheApp->settings.GammControl));
}

// Copies the adapter's current mode and multisample type into the settings.
void CopyChosenMode() {
  const AdapterInfo* adapter = CurrentAdapter();
  // Without a valid current mode the settings keep the values they had.
  if (adapter == nullptr || adapter->currentMode < 0 || adapter->currentMode >= adapter->modeCount) return;
  const DisplayModeEntry& mode = adapter->modes[adapter->currentMode];
  SaverSettings& s = TheApp->settings;
  s.Width = static_cast<int32_t>(mode.width);
  s.Height = static_cast<int32_t>(mode.height);
  s.BitCount = FormatBitCount(mode.format);
  s.FSAA = adapter->multisampleType;
}

// The settings first drive the selection and are then overwritten from the adapter's current
// entry. What the dialog shows and later saves is therefore a mode from the table, even if the
// registry or the defaults named a different one.
void SelectModeFromSettings() {
  const SaverSettings& s = TheApp->settings;
  TheApp->devices.SelectDisplayMode(s.Width, s.Height, s.BitCount, s.FSAA);
  CopyChosenMode();
}

// Turns an index of multisampleSupported into a Direct3D multisample type: 0 stays 0 (none), 1
// becomes 2 samples, 3 becomes 4. The type 1 does not occur, hence the jump.
int SampleCount(int index) { return index == 0 ? 0 : index + 1; }

// Item data links each list entry to the adapter's table, and ListChosen reads it back. In the
// mode list it is the index of the mode; in the anti-aliasing list it is the position among the
// supported types only. If the indices 0, 1 and 3 are supported, the entries are none, 2 samples
// and 4 samples with data 0, 1 and 2.
void FillModeLists(HWND dialog) {
  // Emptied before the adapter test, so without an adapter both lists stay empty, and
  // RestoreDefaults can refill them without duplicates.
  SendDlgItemMessageA(dialog, kAntialiasingList, CB_RESETCONTENT, 0, 0);
  SendDlgItemMessageA(dialog, kModeList, CB_RESETCONTENT, 0, 0);
  const AdapterInfo* adapter = CurrentAdapter();
  if (adapter == nullptr) return;

  LPARAM added = 0;
  for (int p = 0; p < kMultisampleTypeCount; ++p) {
    if (!adapter->multisampleSupported[p]) continue;
    char text[128];
    if (p == 0) {
      snprintf(text, sizeof text, "%s", GetUIText("none"));
    } else {
      snprintf(text, sizeof text, "%i %s", p + 1, GetUIText("samples"));
    }
    const LRESULT index = SendDlgItemMessageA(dialog, kAntialiasingList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, kAntialiasingList, CB_SETITEMDATA, static_cast<WPARAM>(index), added++);
    // The adapter stores a sample type, not an index, so p has to be converted before comparing.
    if (SampleCount(p) == adapter->multisampleType) {
      SendDlgItemMessageA(dialog, kAntialiasingList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  }

  for (int k = 0; k < adapter->modeCount && k < AdapterInfo::kModeCapacity; ++k) {
    const DisplayModeEntry& mode = adapter->modes[k];
    char text[64];
    snprintf(text, sizeof text, "%ld x %ld %s", static_cast<long>(mode.width), static_cast<long>(mode.height),
             FormatBitCount(mode.format) == 32 ? "32 bits" : "16 bits");
    const LRESULT index = SendDlgItemMessageA(dialog, kModeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, kModeList, CB_SETITEMDATA, static_cast<WPARAM>(index), k);
  }
  SendDlgItemMessageA(dialog, kModeList, CB_SETCURSEL, static_cast<WPARAM>(adapter->currentMode), 0);
}

void LiftButtonRow(HWND dialog) {
  for (int id : {static_cast<int>(kRestoreDefaultsButton), IDOK, IDCANCEL}) {
    HWND button = GetDlgItem(dialog, id);
    RECT rect;
    if (button == nullptr || !GetWindowRect(button, &rect)) continue;
    // GetWindowRect gives screen coordinates, while SetWindowPos places a child window in its
    // parent's client coordinates, so the corner is converted first.
    POINT corner = {rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    SetWindowPos(button, nullptr, corner.x, corner.y - kButtonRowLift, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  RECT rect;
  if (GetWindowRect(dialog, &rect)) {
    // The new height is the outer height less the lift, borders and caption included, because
    // SetWindowPos takes the outer size of a window too.
    SetWindowPos(dialog, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top - kButtonRowLift,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
}

void InitConfigControls(HWND dialog) {
  static bool buttonsLifted = false;
  for (const ControlText& text : kControlTexts) SetDlgItemTextA(dialog, text.id, GetUIText(text.key));
  char about[kTextLineCapacity + 8];
  snprintf(about, sizeof about, "%s...", GetUIText("about"));
  SetDlgItemTextA(dialog, kAboutButton, about);
  char gamma[kTextLineCapacity + 8];
  // The 100% is only a first text: SetGammaLabel replaces it below with the stored value. The 8
  // spare bytes of the buffer cover the suffix and the terminator.
  snprintf(gamma, sizeof gamma, "%s 100%%", GetUIText("gamma_control:"));
  SetDlgItemTextA(dialog, kGammaLabel, gamma);
  // RestoreDefaults runs this function again on the same window. Without the flag each restore
  // would move the buttons up by another 44 pixels and shrink the dialog again.
  if (!buttonsLifted) {
    buttonsLifted = true;
    LiftButtonRow(dialog);
  }

  SaverSettings& s = TheApp->settings;
  CheckBox(dialog, kShowFpsBox, s.ShowFPS);
  CheckBox(dialog, kShowTimeBox, s.ShowTime);
  CheckBox(dialog, kExitOnMouseMoveBox, s.ExitOnMouseMove);
  // Cleared before the box is set and before UpdateVolumeEnabling runs, so that a hidden effects
  // option cannot keep the volume slider enabled. OK then saves the 0 as well.
  if (!TheApp->SoundEffectsAvailable) {
    s.SFX = 0;
    ShowWindow(GetDlgItem(dialog, kEffectsBox), SW_HIDE);
  }
  CheckBox(dialog, kEffectsBox, s.SFX);
  CheckBox(dialog, kMusicBox, s.Music);
  CheckBox(dialog, kUseDesktopSettingsBox, s.UseDesktopSettings);
  // The radios test for exactly 1 and 0, so any other value would leave both unchecked.
  // ApplyDefaultSettings reduces the default to one of these two.
  CheckBox(dialog, kClock24hRadio, s.DigClock_24H == 1);
  CheckBox(dialog, kClock12hRadio, s.DigClock_24H == 0);
  Enable(dialog, kClock24hRadio, s.ShowTime != 0);
  Enable(dialog, kClock12hRadio, s.ShowTime != 0);

  // The range must come before the position, since a trackbar clamps the position to its current
  // range. The upper end of 200 also fits the uint8_t that holds the gamma value.
  SendDlgItemMessageA(dialog, kGammaSlider, TBM_SETRANGE, TRUE, MAKELPARAM(10, 200));
  SendDlgItemMessageA(dialog, kGammaSlider, TBM_SETPOS, TRUE, s.GammControl);
  SendDlgItemMessageA(dialog, kGammaSlider, TBM_SETPAGESIZE, 0, 1);
  SetGammaLabel(dialog);

  Enable(dialog, kModeList, s.UseDesktopSettings == 0);

  // With no address configured there is nowhere to visit, so the button says so by being grey.
  Enable(dialog, kVisitButton, GetUIText("web_site_address")[0] != '\0');

  // The slider starts at 1, so a stored volume of 0 is shown as 1; turning sound off is left to
  // the two check boxes.
  SendDlgItemMessageA(dialog, kVolumeSlider, TBM_SETRANGE, TRUE, MAKELPARAM(1, 100));
  SendDlgItemMessageA(dialog, kVolumeSlider, TBM_SETPOS, TRUE, s.MusicVolume);
  SendDlgItemMessageA(dialog, kVolumeSlider, TBM_SETPAGESIZE, 0, 10);
  UpdateVolumeEnabling(dialog);
}

// The order matters: the settings are read first, they select the mode, and only then can the
// lists show that mode as current. InitConfigControls comes last and relies on the loaded settings
// for every box and slider.
void InitDialog(HWND dialog) {
  TheApp->mainWindow = dialog;
  SetWindowTextA(dialog, ConfigDialogCaption);
  ReadSettingsFromRegistry(&TheApp->settings);
  TheApp->ResetExtraSettings();
  TheApp->ReadExtraSettings();
  Log("Read settings from reg complete.");
  SelectModeFromSettings();
  FillModeLists(dialog);
  Log("Video mode controls init complete.");
  TheApp->InitExtraConfigControls(dialog);
  Log("Dialog controls init complete.");
  InitConfigControls(dialog);
  Log("Def Dialog controls init complete.");
  Log("Create Config Window complete.");
}

// Changes only the settings in memory; the registry is written by OK alone. DefaultSaverSettings
// must have been filled by ApplyDefaultSettings before. Since the whole record is replaced, the
// mode is selected again and all controls are set anew.
void RestoreDefaults(HWND dialog) {
  TheApp->ResetExtraSettings();
  TheApp->settings = DefaultSaverSettings;
  SelectModeFromSettings();
  FillModeLists(dialog);
  TheApp->InitExtraConfigControls(dialog);
  InitConfigControls(dialog);
}

// A choice from one of the lists. False when the list has no selection.
bool ListChosen(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return false;
  const LRESULT data = SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  AdapterInfo* adapter = CurrentAdapter();
  // True means only that the list had a selection, so the caller goes on to the application's own
  // handler even though nothing was changed here.
  if (adapter == nullptr || data == CB_ERR) return true;
  SaverSettings& s = TheApp->settings;
  if (id == kModeList) {
    if (data < 0 || data >= adapter->modeCount) return true;
    adapter->currentMode = static_cast<int>(data);
    const DisplayModeEntry& mode = adapter->modes[data];
    s.Width = static_cast<int32_t>(mode.width);
    s.Height = static_cast<int32_t>(mode.height);
    s.BitCount = FormatBitCount(mode.format);
  } else if (id == kAntialiasingList) {
    LRESULT counted = 0;
    for (int p = 0; p < kMultisampleTypeCount; ++p) {
      if (!adapter->multisampleSupported[p]) continue;
      // Walks the supported types as FillModeLists did and stops at the one with the chosen
      // position. With the indices 0, 1 and 3 supported, data 2 reaches p = 3 and stores 4
      // samples. Both loops must skip the same entries or the choice shifts.
      if (counted++ == data) {
        adapter->multisampleType = static_cast<D3DMULTISAMPLE_TYPE>(SampleCount(p));
        s.FSAA = adapter->multisampleType;
        break;
      }
    }
  }
  TheApp->devices.UpdateChoice();
  return true;
}

// The setting is the master and the box only follows it, so the control's own state is never read.
// Any nonzero value becomes 0, and 0 becomes 1.
void Toggle(HWND dialog, int id, int32_t* field) {
  *field = !*field;
  CheckBox(dialog, id, *field);
}

// Handles a command; true when the dialog ended, so the procedure returns TRUE at once.
bool Command(HWND dialog, int id) {
  SaverSettings& s = TheApp->settings;
  switch (id) {
    case kShowFpsBox:
      Toggle(dialog, id, &s.ShowFPS);
      break;
    case kShowTimeBox:
      Toggle(dialog, id, &s.ShowTime);
      Enable(dialog, kClock24hRadio, s.ShowTime != 0);
      Enable(dialog, kClock12hRadio, s.ShowTime != 0);
      break;
    case kClock24hRadio:
    case kClock12hRadio:
      s.DigClock_24H = id == kClock24hRadio ? 1 : 0;
      // Both radios are set from the one setting, which keeps them exclusive.
      CheckBox(dialog, kClock24hRadio, s.DigClock_24H == 1);
      CheckBox(dialog, kClock12hRadio, s.DigClock_24H == 0);
      break;
    case kExitOnMouseMoveBox:
      Toggle(dialog, id, &s.ExitOnMouseMove);
      break;
    case kEffectsBox:
      Toggle(dialog, id, &s.SFX);
      UpdateVolumeEnabling(dialog);
      break;
    case kMusicBox:
      Toggle(dialog, id, &s.Music);
      UpdateVolumeEnabling(dialog);
      break;
    case kUseDesktopSettingsBox:
      Toggle(dialog, id, &s.UseDesktopSettings);
      Enable(dialog, kModeList, s.UseDesktopSettings == 0);
      break;
    case kAboutButton:
      ShowAboutDialog(dialog);
      break;
    case kRestoreDefaultsButton:
      RestoreDefaults(dialog);
      break;
    case kVisitButton:
      // The address is a setting of the product, kept with the UI texts; none means no visit.
      if (const char* address = GetUIText("web_site_address"); address[0] != '\0') {
        ShellExecuteA(dialog, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
      }
      break;
    // The log closes only after its last line is written, and EndDialog comes after the saving.
    case IDOK:
      WriteSettingsToRegistry(s);
      TheApp->WriteExtraSettings();
      Log("Write settings to reg complete.");
      if (TheApp->log != nullptr) TheApp->log->CloseLog();
      EndDialog(dialog, IDOK);
      return true;
    // Writes nothing to the registry, so the values last saved there stay in force for the next
    // read.
    case IDCANCEL:
      if (TheApp->log != nullptr) TheApp->log->CloseLog();
      EndDialog(dialog, IDCANCEL);
      return true;
    default:
      break;
  }
  return false;
}

}  // namespace

void ShowConfigDialog(HWND owner) {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kConfigDialogTemplate), owner, ConfigDialogProc, 0);
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(dialog);
      break;
    case WM_HSCROLL: {
      const int code = LOWORD(wParam);
      // Trackbars report through WM_HSCROLL with codes equal to the scroll bar ones. The sender is
      // not examined: both sliders are read each time, and the one that did not move just returns
      // its present position.
      if (code == SB_PAGEUP || code == SB_PAGEDOWN || code == SB_THUMBTRACK) {
        SaverSettings& s = TheApp->settings;
        s.MusicVolume = static_cast<int32_t>(SendDlgItemMessageA(dialog, kVolumeSlider, TBM_GETPOS, 0, 0));
        s.GammControl = static_cast<uint8_t>(SendDlgItemMessageA(dialog, kGammaSlider, TBM_GETPOS, 0, 0));
        SetGammaLabel(dialog);
      }
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (code == CBN_SELENDOK) {
        // TRUE here ends the handling, so the application's handler does not see a selection
        // message from a list without a selection.
        if (!ListChosen(dialog, id)) return TRUE;
      } else if (code == BN_CLICKED && Command(dialog, id)) {
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  // Reached by every message not returned above, WM_INITDIALOG included, so the application's
  // handler decides the result. For WM_INITDIALOG that result tells Windows whether to set the
  // default focus.
  return TheApp->HandleExtraConfigMessage(dialog, message, wParam, lParam);
}
