// Program entry until the shell runs the saver: builds the settings from their defaults and
// the registry, loads the UI texts, and ends.
#include <windows.h>

#include "settings/default_settings.h"
#include "settings/saver_settings.h"
#include "settings/ui_text_table.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
  ParseDefaultSettings();
  ApplyDefaultSettings();
  SaverSettings settings = DefaultSaverSettings;
  LoadTextTable();
  ReadSettingsFromRegistry(&settings);
  return 0;
}
