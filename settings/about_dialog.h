// The About box (template 235): the seven lines of the about text beside the logo.
#pragma once

#include <windows.h>

constexpr int kAboutDialogTemplate = 235;
constexpr int kFirstAboutLine = 1136;

void ShowAboutDialog(HWND owner);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
