// MessageBoxA: a desktop dialog when someone can answer it; in unattended runs (tests, CI) the
// caption and text go to standard error and the box returns its default answer at once.
// Texts are Windows-1251, the program's code page, and are shown as UTF-8.
#include "win32_message_box.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace win32 {
namespace {

// Windows-1251, the program's ANSI code page, from 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 on.
constexpr uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The program passes ANSI text; the desktop and the terminal want UTF-8.
std::string Utf8FromAnsi(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
      continue;
    }
    const unsigned code = *p < 0xC0 ? kCp1251High[*p - 0x80] : 0x0410u + (*p - 0xC0u);
    if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
    } else {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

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
  const std::string utf8Text = win32::Utf8FromAnsi(text);
  const std::string utf8Caption = win32::Utf8FromAnsi(caption);
  if (!win32::IsUnattendedRun() &&
      win32::ShowDesktopMessageBox(utf8Text.c_str(), utf8Caption.c_str(), type, &answer)) {
    return answer;
  }
  fprintf(stderr, "MessageBox [%s]: %s\n", utf8Caption.c_str(), utf8Text.c_str());
  return answer;
}
