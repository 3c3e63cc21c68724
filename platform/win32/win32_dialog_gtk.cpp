// The desktop backend of the dialogs: GTK 3 widgets on a GtkFixed at the template's positions,
// with dialog units converted from the dialog font's metrics. Widgets report user changes to
// the dialog records; changes made by the program are mirrored with the handlers muted.
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "win32_dialog.h"
#include "win32_quit_signal.h"

namespace win32 {
namespace {

// What dialog.window points to between Open and Close: Open allocates it and Close deletes it. The
// widget pointers are borrowed, since the GTK window owns its children and destroying it releases
// them. loop is non-null only while Run waits for the dialog to end.
struct GtkDialogWindow {
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  GMainLoop* loop = nullptr;
  std::vector<GtkWidget*> radioSpares;  // hidden members that let a radio group have none checked
};

// Set while the program's own changes are copied to the widgets, so they notify nobody.
bool g_muted = false;

// Gives null before Open and after Close, which DialogChanged and Close test for.
GtkDialogWindow* WindowOf(Dialog& dialog) { return static_cast<GtkDialogWindow*>(dialog.window); }

// Rebuilds a BMP file in memory around the resource and lets GdkPixbuf decode it. Returns null
// when the resource is absent, shorter than a 40-byte info header or not decodable; otherwise the
// caller owns one reference and must release it.
GdkPixbuf* BitmapPixbuf(int id) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_BITMAP);
  if (resource == nullptr) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
  const DWORD size = SizeofResource(nullptr, resource);
  if (bytes == nullptr || size < 40) return nullptr;
  // The resource holds the bitmap without its file header; the loader wants a whole file.
  DWORD headerSize = 0, colours = 0;
  WORD bitCount = 0;
  memcpy(&headerSize, bytes, 4);
  memcpy(&bitCount, bytes + 14, 2);
  memcpy(&colours, bytes + 32, 4);
  // A colour count of 0 means a full palette at 8 bits or fewer. An 8-bit bitmap with a 40-byte
  // header then has 256 entries, so its pixels start at 14 + 40 + 256 * 4 = 1078.
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  const DWORD offset = 14 + headerSize + colours * 4;
  // The vector starts zeroed, so the reserved bytes 6 to 9 of the file header need no write of
  // their own.
  std::vector<guchar> file(14 + size);
  const DWORD fileSize = static_cast<DWORD>(file.size());
  file[0] = 'B';
  file[1] = 'M';
  memcpy(&file[2], &fileSize, 4);
  memcpy(&file[10], &offset, 4);
  memcpy(&file[14], bytes, size);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, file.data(), file.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it hands out, so without this extra reference the unref below
    // would free the result.
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

// data is the control's record. The dialog holds its records through unique_ptr, so the address
// stays valid when the vector grows.
void OnClicked(GtkButton*, gpointer data) {
  if (!g_muted) UserClick(*static_cast<DialogControl*>(data));
}

// GTK has already switched the widget when this runs, so the new state is passed on to the record
// instead of being toggled a second time. Muting starts only after UserSetCheck returns, because a
// Mirror run in between would clear the flag on its way out.
void OnToggled(GtkToggleButton* button, gpointer data) {
  if (g_muted) return;
  auto& control = *static_cast<DialogControl*>(data);
  const bool active = gtk_toggle_button_get_active(button) != FALSE;
  // A radio button that GTK switched off because another one was chosen reports nothing.
  if (control.kind == ControlKind::RadioButton && !active) return;
  UserSetCheck(control, active);
  // Whatever the dialog made of it, the widget shows the record.
  g_muted = true;
  gtk_toggle_button_set_active(button, control.checked);
  g_muted = false;
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
  if (!g_muted) UserSelect(*static_cast<DialogControl*>(data), gtk_combo_box_get_active(combo));
}

void OnScaleChanged(GtkRange* range, gpointer data) {
  if (g_muted) return;
  auto& control = *static_cast<DialogControl*>(data);
  // The scale can report fractions while dragged: 41.6 becomes 42. With the record at 42, a
  // further move to 42.3 also gives 42 and sends no notification.
  const int position = static_cast<int>(gtk_range_get_value(range) + 0.5);
  if (position != control.position) UserMoveTrackbar(control, position);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  UserClose(*static_cast<Dialog*>(data));
  // TRUE also keeps GTK from destroying the window, which Run and Close still use.
  return TRUE;  // the dialog procedure decides whether it ends
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& dialog = *static_cast<Dialog*>(data);
  if (event->keyval == GDK_KEY_Escape) {
    UserClose(dialog);
    return TRUE;
  }
  // Other keys go on to GTK's own handling, such as Tab, Enter and typing in a widget.
  return FALSE;
}

// Builds the widget and connects its handler, with the record's address as handler data, so the
// record must outlive the widget. State such as checks, list items and the trackbar range is left
// to Mirror. lastRadio carries the current radio group from one call to the next.
GtkWidget* CreateWidget(DialogControl& c, GtkDialogWindow& window, GtkWidget** lastRadio) {
  GtkWidget* widget = nullptr;
  switch (c.kind) {
    case ControlKind::PushButton:
      widget = gtk_button_new_with_label(c.text.c_str());
      g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), &c);
      break;
    case ControlKind::CheckBox:
      widget = gtk_check_button_new_with_label(c.text.c_str());
      g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), &c);
      break;
    case ControlKind::RadioButton: {
      // A Windows group (WS_GROUP starts one) becomes one GTK group with a hidden spare member.
      if (*lastRadio == nullptr || (c.style & WS_GROUP) != 0) {
        GtkWidget* spare = gtk_radio_button_new(nullptr);
        // The first member of a GTK radio group starts active, so the spare holds the mark until a
        // real button is checked.
        window.radioSpares.push_back(spare);
        gtk_fixed_put(GTK_FIXED(window.fixed), spare, 0, 0);
        *lastRadio = spare;
      }
      widget = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(*lastRadio), c.text.c_str());
      g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), &c);
      break;
    }
    case ControlKind::GroupBox:
      widget = gtk_frame_new(c.text.empty() ? nullptr : c.text.c_str());
      break;
    case ControlKind::Text: {
      widget = gtk_label_new(c.text.c_str());
      // The low two bits select left (0), centre (1) or right (2); other static styles are masked
      // off.
      const DWORD align = c.style & 0x3;
      gtk_label_set_xalign(GTK_LABEL(widget), align == SS_CENTER ? 0.5f : align == SS_RIGHT ? 1.0f : 0.0f);
      gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
      gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
      break;
    }
    case ControlKind::Bitmap: {
      GdkPixbuf* pixbuf = BitmapPixbuf(c.bitmapId);
      // A bitmap that can't be loaded still gets an empty image, so the control has a widget to
      // place. The image takes its own reference, which is why ours is dropped next.
      widget = pixbuf != nullptr ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
      if (pixbuf != nullptr) g_object_unref(pixbuf);
      break;
    }
    case ControlKind::ComboBox:
      widget = gtk_combo_box_text_new();
      g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), &c);
      break;
    case ControlKind::Trackbar:
      // The range of 0 to 100 is only a start value; Mirror sets the record's range.
      widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
      gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
      g_signal_connect(widget, "value-changed", G_CALLBACK(OnScaleChanged), &c);
      break;
    case ControlKind::Other:
      widget = gtk_label_new("");
      break;
  }
  return widget;
}

// Copies one record to its widget. The setters emit their signals before they return, so muting
// for the length of this function is enough to keep program changes from coming back as user
// actions. The null test comes before muting, so an early return can't leave the handlers muted.
void Mirror(DialogControl& c) {
  auto* widget = static_cast<GtkWidget*>(c.widget);
  if (widget == nullptr) return;
  g_muted = true;
  GtkDialogWindow* window = WindowOf(*c.dialog);
  const int width = c.rect.right - c.rect.left;
  const int height = c.rect.bottom - c.rect.top;
  // A combo box's template height includes its open list; closed it is as tall as GTK needs.
  gtk_widget_set_size_request(widget, width, c.kind == ControlKind::ComboBox ? -1 : height);
  gtk_fixed_move(GTK_FIXED(window->fixed), widget, c.rect.left, c.rect.top);
  gtk_widget_set_sensitive(widget, c.enabled);
  gtk_widget_set_visible(widget, c.visible);
  switch (c.kind) {
    case ControlKind::PushButton:
      gtk_button_set_label(GTK_BUTTON(widget), c.text.c_str());
      break;
    case ControlKind::CheckBox:
      gtk_button_set_label(GTK_BUTTON(widget), c.text.c_str());
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), c.checked);
      break;
    case ControlKind::RadioButton: {
      gtk_button_set_label(GTK_BUTTON(widget), c.text.c_str());
      // Either order of mirroring works when the check moves from A to B. If A comes first, the
      // spare takes the mark and B then takes it over; if B comes first, GTK clears A and A's turn
      // changes nothing.
      if (c.checked) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), TRUE);
      } else if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) {
        // Unchecking: hand the group's mark to its hidden spare.
        GSList* group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(widget));
        // The list holds the spares of every group in the dialog, so the one in this button's
        // group has to be found.
        for (GtkWidget* spare : window->radioSpares) {
          if (g_slist_find(group, spare) != nullptr) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(spare), TRUE);
        }
      }
      break;
    }
    case ControlKind::GroupBox:
      gtk_frame_set_label(GTK_FRAME(widget), c.text.empty() ? nullptr : c.text.c_str());
      break;
    case ControlKind::Text:
      gtk_label_set_text(GTK_LABEL(widget), c.text.c_str());
      break;
    case ControlKind::ComboBox: {
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(widget);
      // The list is rebuilt on each change, which drops GTK's active row. The selection can
      // therefore be set only after the items are back; -1 leaves none active.
      gtk_combo_box_text_remove_all(combo);
      for (const ComboItem& item : c.items) gtk_combo_box_text_append_text(combo, item.text.c_str());
      gtk_combo_box_set_active(GTK_COMBO_BOX(widget), c.selection);
      break;
    }
    case ControlKind::Trackbar:
      // The range goes in before the value because GTK clamps a value to the current range: 150 in
      // a range of 0 to 200 would otherwise stop at the initial 100. An empty range is widened by
      // one, so 5 to 5 becomes 5 to 6.
      gtk_range_set_range(GTK_RANGE(widget), c.rangeMin, c.rangeMax > c.rangeMin ? c.rangeMax : c.rangeMin + 1);
      gtk_range_set_increments(GTK_RANGE(widget), 1, c.pageSize > 0 ? c.pageSize : 1);
      gtk_range_set_value(GTK_RANGE(widget), c.position);
      break;
    default:
      break;
  }
  g_muted = false;
}

// With BRENNMOOR_DIALOG_LAYOUT_FILE set, the shown dialog's controls are listed there as
// "id x y width height" in window pixels, so end-to-end tests know where to click.
void WriteLayout(Dialog& dialog) {
  const char* path = getenv("BRENNMOOR_DIALOG_LAYOUT_FILE");
  if (path == nullptr || path[0] == '\0') return;
  // The list is written under a temporary name and renamed when complete, so a test polling for
  // the path doesn't read half a list.
  const std::string temporary = std::string(path) + ".tmp";
  FILE* file = fopen(temporary.c_str(), "w");
  if (file == nullptr) return;
  GtkWidget* window = WindowOf(dialog)->window;
  for (auto& control : dialog.controls) {
    auto* widget = static_cast<GtkWidget*>(control->widget);
    if (widget == nullptr || !gtk_widget_get_visible(widget)) continue;
    int x = 0, y = 0;
    // Translates the widget's own corner (0, 0) into window coordinates. This needs finished
    // layout, so Run handles pending events before calling here.
    gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    fprintf(file, "%d %d %d %d %d\n", control->id, x, y, box.width, box.height);
  }
  fclose(file);
  rename(temporary.c_str(), path);
}

class GtkBackend : public DialogBackend {
 public:
  void BaseUnits(const DialogTemplate& t, int* baseX, int* baseY) override {
    // As Windows does: the average width of the 52 letters and the font's line height.
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fonts);
    PangoFontDescription* font = pango_font_description_from_string(FontName(t).c_str());
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    // Dividing by 26 gives twice the average letter width, which is then halved with rounding: 338
    // pixels give 13, then (13 + 1) / 2 = 7. If nothing could be measured the outputs stay
    // untouched, so the caller must have set them beforehand.
    if (width > 0 && height > 0) {
      *baseX = (width / 26 + 1) / 2;
      *baseY = height;
    }
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
  }

  // Builds the window without showing it; Run does that. dialog.window is set first because
  // DialogChanged and Mirror reach the widgets through it. The dialog and its controls must stay
  // at their addresses until Close, as the signal handlers keep pointers to them.
  bool Open(Dialog& dialog) override {
    auto* window = new GtkDialogWindow;
    dialog.window = window;
    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window->window), dialog.title.c_str());
    // A window that can't be resized takes its size from its content, so DialogChanged puts the
    // dialog's size on the fixed container.
    gtk_window_set_resizable(GTK_WINDOW(window->window), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window->window), TRUE);
    gtk_window_set_position(GTK_WINDOW(window->window),
                            (dialog.style & DS_CENTER) != 0 ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    if ((dialog.style & DS_SYSMODAL) != 0) gtk_window_set_keep_above(GTK_WINDOW(window->window), TRUE);
    window->fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window->window), window->fixed);
    GtkWidget* lastRadio = nullptr;
    for (auto& control : dialog.controls) {
      // Another kind of control ends a radio group even without WS_GROUP: radio, radio, text,
      // radio makes two groups.
      if (control->kind != ControlKind::RadioButton) lastRadio = nullptr;
      GtkWidget* widget = CreateWidget(*control, *window, &lastRadio);
      gtk_fixed_put(GTK_FIXED(window->fixed), widget, control->rect.left, control->rect.top);
      control->widget = widget;
      if (control->isDefault) {
        // GTK accepts a widget as the window's default only once it is marked as able to be one.
        gtk_widget_set_can_default(widget, TRUE);
        gtk_window_set_default(GTK_WINDOW(window->window), widget);
      }
    }
    g_signal_connect(window->window, "delete-event", G_CALLBACK(OnDelete), &dialog);
    g_signal_connect(window->window, "key-press-event", G_CALLBACK(OnKey), &dialog);
    DialogChanged(dialog);
    // Fills in what CreateWidget left out, such as combo items, checks and trackbar positions.
    for (auto& control : dialog.controls) Mirror(*control);
    return true;
  }

  void Run(Dialog& dialog) override {
    GtkDialogWindow* window = WindowOf(dialog);
    // Showing everything also reveals the radio spares and the controls whose records are hidden,
    // so the next two lines hide them again.
    gtk_widget_show_all(window->window);
    for (GtkWidget* spare : window->radioSpares) gtk_widget_hide(spare);
    for (auto& control : dialog.controls) Mirror(*control);
    while (gtk_events_pending()) gtk_main_iteration();
    WriteLayout(dialog);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window->window), &x, &y);
    const LONG width = dialog.rect.right - dialog.rect.left;
    const LONG height = dialog.rect.bottom - dialog.rect.top;
    // Takes over the place the window was given and keeps the size: 300 by 180 at (200, 150)
    // becomes {200, 150, 500, 330}.
    dialog.rect = {x, y, x + width, y + height};
    window->loop = g_main_loop_new(nullptr, FALSE);
    // A quit signal cancels the dialog as Escape does, once; the procedure then ends it.
    struct QuitWatch {
      Dialog* dialog;
      bool cancelled;
    } quitWatch = {&dialog, false};
    // The signal is polled every 50 ms from the main loop, so the dialog procedure is called on
    // the dialog's thread and not inside a signal handler. The cancelled flag keeps a procedure
    // that declines to end from being asked again at each tick.
    const guint watch = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* w = static_cast<QuitWatch*>(data);
          if (QuitSignalled() && !w->cancelled && !w->dialog->ended) {
            w->cancelled = true;
            UserClose(*w->dialog);
          }
          // The source has to stay installed until Run removes it by its id below.
          return G_SOURCE_CONTINUE;
        },
        &quitWatch);
    // The dialog may have ended while pending events were handled above, when there was no loop to
    // quit; waiting then would not return. Otherwise DialogChanged quits the loop once ended is
    // set.
    if (!dialog.ended) g_main_loop_run(window->loop);
    // The callback points at quitWatch on this stack frame, so it must be gone before Run returns.
    g_source_remove(watch);
    g_main_loop_unref(window->loop);
    // Keeps a later DialogChanged from quitting a released loop.
    window->loop = nullptr;
  }

  void ControlChanged(DialogControl& control) override {
    // Changes made before Open are not lost, as Open mirrors each record.
    if (control.dialog->window != nullptr) Mirror(control);
  }

  // Applies title and size, and is also how a dialog finishes: ended must be set before this call,
  // which then releases the loop Run waits in. During Open there is no loop yet, so only title and
  // size are applied.
  void DialogChanged(Dialog& dialog) override {
    GtkDialogWindow* window = WindowOf(dialog);
    if (window == nullptr) return;
    gtk_window_set_title(GTK_WINDOW(window->window), dialog.title.c_str());
    const int width = dialog.rect.right - dialog.rect.left;
    const int height = dialog.rect.bottom - dialog.rect.top;
    gtk_widget_set_size_request(window->fixed, width, height);
    gtk_window_resize(GTK_WINDOW(window->window), width, height);
    if (dialog.ended && window->loop != nullptr) g_main_loop_quit(window->loop);
  }

  void Close(Dialog& dialog) override {
    GtkDialogWindow* window = WindowOf(dialog);
    if (window == nullptr) return;
    // Clearing the pointers first makes Mirror return early if a control changes while the window
    // is torn down.
    for (auto& control : dialog.controls) control->widget = nullptr;
    gtk_widget_destroy(window->window);
    while (gtk_events_pending()) gtk_main_iteration();
    // Freed only after the remaining events are handled, since their handlers may still look it up
    // through dialog.window.
    delete window;
    dialog.window = nullptr;
  }

 private:
  static std::string FontName(const DialogTemplate& t) {
    // Pango reads a comma-separated family list followed by the size, so Sans stands in when the
    // named face isn't installed. An empty face at 8 points gives "Sans, Sans 8".
    return (t.fontFace.empty() ? std::string("Sans") : t.fontFace) + ", Sans " + std::to_string(t.fontPointSize);
  }
};

// Compact widgets in the dialog font, close to the sizes the templates were laid out for.
void InstallStyle() {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "* { font-family: \"Microsoft Sans Serif\", Sans; font-size: 8pt; }"
                                  "button { padding: 0 4px; min-height: 0; }"
                                  "checkbutton, radiobutton { padding: 0; min-height: 0; }"
                                  "check, radio { min-width: 12px; min-height: 12px; }"
                                  "combobox button { padding: 0 4px; }"
                                  "scale { padding: 0; min-height: 0; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen keeps its own reference to the provider.
  g_object_unref(css);
}

}  // namespace

DialogBackend* DesktopDialogBackend() {
  // GTK is initialised once, on the first call, and later calls reuse the answer. The style is
  // installed only after success because it needs the default screen, which doesn't exist without
  // a display.
  static bool available = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    InstallStyle();
    return true;
  }();
  static GtkBackend backend;
  return available ? &backend : nullptr;
}

}  // namespace win32
