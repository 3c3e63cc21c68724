// The desktop backend of MessageBoxA: a modal GTK 3 message dialog.
#include <gtk/gtk.h>

#include "win32_message_box.h"
#include "win32_quit_signal.h"

namespace win32 {

bool ShowDesktopMessageBox(const char* text, const char* caption, UINT type, int* answer) {
  if (!gtk_init_check(nullptr, nullptr)) return false;

  GtkMessageType kind = GTK_MESSAGE_OTHER;
  switch (type & 0xF0u) {
    case MB_ICONHAND: kind = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; break;
    case MB_ICONEXCLAMATION: kind = GTK_MESSAGE_WARNING; break;
    case MB_ICONASTERISK: kind = GTK_MESSAGE_INFO; break;
    default: break;
  }
  GtkButtonsType buttons = GTK_BUTTONS_OK;
  if ((type & 0xFu) == MB_OKCANCEL) buttons = GTK_BUTTONS_OK_CANCEL;
  if ((type & 0xFu) == MB_YESNO) buttons = GTK_BUTTONS_YES_NO;

  // The text is shown as given, never parsed as markup.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, buttons, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), caption);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // A quit signal answers the box as its close button would, so the program can go on to exit.
  const guint watch = g_timeout_add(
      50,
      [](gpointer box) -> gboolean {
        if (QuitSignalled()) gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
        return G_SOURCE_CONTINUE;
      },
      dialog);
  const gint response = QuitSignalled() ? GTK_RESPONSE_DELETE_EVENT : gtk_dialog_run(GTK_DIALOG(dialog));
  g_source_remove(watch);
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();

  switch (response) {
    case GTK_RESPONSE_OK: *answer = IDOK; break;
    case GTK_RESPONSE_YES: *answer = IDYES; break;
    case GTK_RESPONSE_NO: *answer = IDNO; break;
    default: *answer = (type & 0xFu) == MB_OK ? IDOK : (type & 0xFu) == MB_YESNO ? IDNO : IDCANCEL;
  }
  return true;
}

}  // namespace win32
