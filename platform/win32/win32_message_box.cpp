// MessageBoxA: a desktop dialog when someone can answer it; in unattended runs (tests, CI) the
// caption and text go to standard error and the box returns its default answer at once.
#include "win32_message_box.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace win32 {
namespace {

MessageBoxObserver& Observer() {
  static MessageBoxObserver observer;
  return observer;
}

int DefaultAnswer(UINT type) {
  switch (type & 0xFu) {
    case MB_OKCANCEL: return IDOK;
    case MB_YESNO: return IDYES;
    default: return IDOK;
  }
}

}  // namespace

void SetMessageBoxObserver(MessageBoxObserver observer) { Observer() = std::move(observer); }

bool IsUnattendedRun() {
  const char* unattended = getenv("BRENNMOOR_UNATTENDED");
  const char* ci = getenv("CI");
  return (unattended != nullptr && strcmp(unattended, "1") == 0) || (ci != nullptr && ci[0] != '\0');
}

}  // namespace win32

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (text == nullptr) text = "";
  // Windows shows "Error" when no caption is given.
  if (caption == nullptr) caption = "Error";
  if (win32::Observer()) return win32::Observer()(owner, text, caption, type);
  int answer = win32::DefaultAnswer(type);
  if (!win32::IsUnattendedRun() && win32::ShowDesktopMessageBox(text, caption, type, &answer)) {
    return answer;
  }
  fprintf(stderr, "MessageBox [%s]: %s\n", caption, text);
  return answer;
}
