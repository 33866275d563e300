// dialog_gtk.cpp — the GTK 3 view of a modal dialog: one window with the template's title, each
// control a GTK widget placed at its template position, and the user's input turned into the
// actions of dialog_internal.h (so the dialog procedure hears WM_COMMAND and WM_HSCROLL as it
// would on Windows).
//
// Dialog units are measured in the template's font as Windows measures them (a quarter of the
// average character width, an eighth of the line height); the template's point size is scaled up
// by a quarter, the size a GTK desktop's text has where Windows used 8 points. Widgets are made
// compact with a style sheet so they fit the rectangles meant for Windows' controls.
// Our Win32 names first: GLib defines TRUE and FALSE only when they are not defined yet.
#include "platform/win32/dialog_internal.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/win32/dialog_preview.h"

namespace tw32 {
namespace {

// GTK is set up at most once per process and the outcome is cached in state (-1 not tried, 0
// unavailable, 1 ready), so a failure is not retried. Without DISPLAY or WAYLAND_DISPLAY,
// gtk_init_check is never called.
bool gtkReady() {
  static int state = -1;
  if (state < 0) {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    state = display && gtk_init_check(nullptr, nullptr) ? 1 : 0;
  }
  return state == 1;
}

// Windows font names mapped to what a Linux desktop has; fontconfig falls back from there.
std::string familyFor(const std::string& face) {
  // Any other face is kept first, with "Sans" added as a fallback in the family list.
  if (face == "MS Sans Serif" || face == "MS Shell Dlg") return "Sans";
  return face + ", Sans";
}

// measureUnits replaces these defaults in build before any widget is placed.
struct Units {
  double x = 1.5, y = 1.625;   // pixels per dialog unit
};

// Lays out the 52 letters in the given family and size through a Pango context made for the
// widget, then derives both unit sizes from the text's pixel extent.
Units measureUnits(GtkWidget* widget, const std::string& family, double points) {
  PangoContext* context = gtk_widget_create_pango_context(widget);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family.c_str());
  pango_font_description_set_size(font, static_cast<gint>(points * PANGO_SCALE));
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  pango_font_description_free(font);
  g_object_unref(context);
  Units units;
  // Windows' rule: the base width is the average of the 52 letters, rounded.
  const double baseX = std::max(1, (width / 26 + 1) / 2);
  // The vertical unit is the line height over eight; a 17 px line gives 2.125 px per unit.
  const double baseY = std::max(1, height);
  units.x = baseX / 4.0;
  units.y = baseY / 8.0;
  return units;
}

// One style sheet per template, scoped by the window's name.
void installStyle(unsigned templateId, const std::string& family, double points) {
  // Each provider stays on the default screen for the program's life, so a template id's sheet is
  // added once; insert().second is false for a repeat.
  static std::set<unsigned> installed;
  if (!installed.insert(templateId).second) return;
  char css[2048];
  // Arguments follow the placeholders in order: two ids, the family, the size, then six more ids
  // for the remaining rules. A new rule needs its ids added here.
  std::snprintf(css, sizeof css,
                "#tw-dialog-%u, #tw-dialog-%u * { font-family: %s; font-size: %.1fpt; }\n"
                "#tw-dialog-%u button { padding: 1px 8px; min-height: 0; }\n"
                "#tw-dialog-%u combobox button { padding: 1px 6px; min-height: 0; }\n"
                "#tw-dialog-%u checkbutton, #tw-dialog-%u radiobutton { padding: 0; min-height: 0; }\n"
                "#tw-dialog-%u scale { padding: 2px 4px; min-height: 0; }\n"
                "#tw-dialog-%u frame > label { margin: 0 4px; }\n",
                templateId, templateId, family.c_str(), points, templateId, templateId, templateId,
                templateId, templateId, templateId);
  GtkCssProvider* provider = gtk_css_provider_new();
  // Parse errors are not collected, because the error pointer is null.
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen keeps its own reference to the provider, so dropping this one leaves the rules in
  // force.
  g_object_unref(provider);
}

// The picture of an RT_BITMAP resource, made no larger than the box (its shape kept).
GdkPixbuf* bitmapPicture(int id, int maxWidth, int maxHeight) {
  // Decodes the resource's bytes with GdkPixbuf's BMP loader. The result is null for a missing
  // resource, an unavailable loader, or bytes that do not decode.
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_BITMAP);
  const auto* bytes = resource ? static_cast<const guchar*>(LockResource(LoadResource(nullptr, resource))) : nullptr;
  if (!bytes) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* picture = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, bytes, SizeofResource(nullptr, resource), nullptr);
  // The loader is closed even after a failed write. Its pixbuf belongs to the loader, so a
  // reference is taken before the loader is released.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    picture = gdk_pixbuf_loader_get_pixbuf(loader);
    if (picture) g_object_ref(picture);
  }
  g_object_unref(loader);
  if (!picture) return nullptr;
  const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
  if (w > maxWidth || h > maxHeight) {
    // One factor for both sides keeps the shape, and each side stays at least 1 px; 200x100 in a
    // 100x100 box scales by 0.5 to 100x50. A picture already inside the box is not enlarged.
    const double scale = std::min(double(maxWidth) / w, double(maxHeight) / h);
    GdkPixbuf* smaller = gdk_pixbuf_scale_simple(picture, std::max(1, int(w * scale)),
                                                 std::max(1, int(h * scale)), GDK_INTERP_BILINEAR);
    g_object_unref(picture);
    picture = smaller;
  }
  return picture;
}

class GtkView;
// Entries are added at the end of build and removed by the destructor. build looks the owner up
// here to make a nested dialog transient for its parent's window.
std::map<HWND, GtkView*> gViews;   // open GTK dialogs, for owners of nested ones

// Each slot's address is the data of its widget's signal handlers, so slots are kept in their own
// allocations. view and index lead a handler back to the control, and dragging is true while mouse
// button 1 is held on a trackbar.
struct Slot {
  GtkView* view;
  size_t index;
  GtkWidget* widget = nullptr;   // what is placed (a frame around a picture, say)
  GtkWidget* control = nullptr;  // what takes input and shows state
  bool dragging = false;
};

// build creates the window and widgets, and run shows them and spins a main loop until ended quits
// it. controlChanged copies the model into the widgets with syncing_ raised, so the GTK signals
// that causes are not taken as user actions.
class GtkView : public DialogView {
 public:
  ~GtkView() override {
    if (dialog_) gViews.erase(dialog_->handle);
    // Both timeouts receive this, so they are removed before the object goes.
    if (timer_) g_source_remove(timer_);
    if (previewStart_) g_source_remove(previewStart_);
    if (preview_) {
      // The dialog leaves the screen at once; its preview ends before its window goes.
      gtk_widget_hide(window_);
      gdk_display_flush(gtk_widget_get_display(window_));
      preview_.reset();
    }
    if (window_) gtk_widget_destroy(window_);
    if (loop_) g_main_loop_unref(loop_);
    // Let the window go from the screen before the program goes on.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }

  // dialog_ is set first because makeWidget and its helpers read controls through it. The style is
  // installed before the window exists, and it applies by the window's name.
  bool build(Dialog& dialog) override {
    dialog_ = &dialog;
    const std::string family = familyFor(dialog.layout.fontFace);
    const double points = dialog.layout.fontPoints * 1.25;
    installStyle(dialog.templateId, family, points);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    char name[32];
    std::snprintf(name, sizeof name, "tw-dialog-%u", dialog.templateId);
    // The name matches the selectors installStyle wrote for this template id.
    gtk_widget_set_name(window_, name);
    gtk_window_set_title(GTK_WINDOW(window_), dialog.layout.caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    // Only an owner that is itself an open GTK dialog becomes the transient parent; otherwise the
    // window is centred on the screen.
    auto owner = gViews.find(dialog.owner);
    if (owner != gViews.end()) {
      gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(owner->second->window_));
      gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
      gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    }
    // Units must be measured before px and py size the container and widgets below.
    units_ = measureUnits(window_, family, points);

    // GtkFixed places each widget at absolute pixels converted from the template's dialog units.
    fixed_ = gtk_fixed_new();
    gtk_widget_set_size_request(fixed_, px(dialog.layout.width), py(dialog.layout.height));
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    slots_.reserve(dialog.controls.size());
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
      // Slots are made in template order, so when a radio button is made, every earlier member of
      // its group already has its widget.
      slots_.push_back(std::make_unique<Slot>(Slot{this, i}));
      makeWidget(*slots_.back(), dialog.controls[i]);
    }
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
    // Registered once the window exists, so a dialog opened from this one can use it as a parent.
    gViews[dialog.handle] = this;
    return true;
  }

  void run(Dialog& dialog) override {
    gtk_widget_show_all(window_);
    // show_all made every widget visible; makeWidget's sync skipped visibility because the window
    // was not yet realized.
    for (DialogControl& c : dialog.controls) controlChanged(dialog, c);   // hidden ones hide now
    gtk_window_present(GTK_WINDOW(window_));
    if (dialog.ended) return;
    loop_ = g_main_loop_new(nullptr, FALSE);
    // A termination request closes the dialog as its close box would.
    timer_ = g_timeout_add(100, onTick, this);
    // Blocks until ended quits the loop, which EndDialog triggers.
    g_main_loop_run(loop_);
  }

  void ended(Dialog&) override {
    // Does nothing before run has created the loop.
    if (loop_) g_main_loop_quit(loop_);
  }

  void titleChanged(Dialog& dialog) override {
    char title[512];
    // Reads the title back from the dialog window, up to 511 characters.
    GetWindowTextA(dialog.handle, title, sizeof title);
    gtk_window_set_title(GTK_WINDOW(window_), title);
  }

  // Copies the control's enabled state, visibility, text and kind-specific state into its widget.
  // The slot is found from the control's position in the dialog's vector.
  void controlChanged(Dialog& dialog, DialogControl& c) override {
    const size_t index = static_cast<size_t>(&c - dialog.controls.data());
    if (index >= slots_.size()) return;
    Slot& slot = *slots_[index];
    // While syncing_ is raised, the toggled, changed and change-value signals these calls fire are
    // ignored by the input handlers.
    ++syncing_;
    gtk_widget_set_sensitive(slot.widget, IsWindowEnabled(c.handle));
    // Visibility is applied only once the window is realized, so show_all cannot undo it; run
    // calls back here after showing.
    if (gtk_widget_get_realized(window_)) gtk_widget_set_visible(slot.widget, IsWindowVisible(c.handle));
    char buffer[512];
    GetWindowTextA(c.handle, buffer, sizeof buffer);
    const std::string text = buffer;
    switch (c.layout.kind) {
      case ControlKind::groupBox:
        // An empty text gives the frame no label at all.
        gtk_frame_set_label(GTK_FRAME(slot.control), text.empty() ? nullptr : text.c_str());
        break;
      case ControlKind::label:
        gtk_label_set_text(GTK_LABEL(slot.control), text.c_str());
        break;
      case ControlKind::pushButton:
        gtk_button_set_label(GTK_BUTTON(slot.control), text.c_str());
        break;
      case ControlKind::checkBox:
      case ControlKind::radioButton:
        gtk_button_set_label(GTK_BUTTON(slot.control), text.c_str());
        // Radio buttons are only set active here, and GTK clears the rest of their group itself;
        // check boxes follow checked both ways.
        if (c.checked == BST_CHECKED || c.layout.kind == ControlKind::checkBox)
          gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(slot.control), c.checked == BST_CHECKED);
        break;
      case ControlKind::dropDownList:
        showItems(slot, c);
        break;
      case ControlKind::trackbar: {
        GtkRange* range = GTK_RANGE(slot.control);
        // GtkRange needs its maximum above its minimum, so low 5 and high 5 show as 5 to 6. Both
        // increments stay at least 1.
        gtk_range_set_range(range, c.low, std::max(c.low + 1, c.high));
        gtk_range_set_increments(range, std::max(1, c.lineSize), std::max(1, c.pageSize));
        gtk_range_set_value(range, c.position);
        break;
      }
      case ControlKind::bitmap: break;
    }
    --syncing_;
  }

  bool livePreview(Dialog& dialog, DialogControl& c) override {
    const size_t index = static_cast<size_t>(&c - dialog.controls.data());
    // The preview needs an X window id, so any other display is refused, as is a control without
    // settings.
    if (index >= slots_.size() || !c.livePreview || !GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_)))
      return false;
    previewSlot_ = slots_[index].get();
    // A running preview is given the new settings; otherwise one start is scheduled, polling every
    // 20 ms until the picture is on screen.
    if (preview_) {
      preview_->show(*c.livePreview);
    } else if (!previewStart_) {
      // The area has its place on the screen only once the window is shown.
      previewStart_ = g_timeout_add(20, onPreviewStart, this);
    }
    return true;
  }

 private:
  // Dialog units to pixels, rounded to nearest: 50 units at 1.75 px each give 88, since 87.5
  // rounds away from zero.
  int px(int units) const { return static_cast<int>(std::lround(units * units_.x)); }
  int py(int units) const { return static_cast<int>(std::lround(units * units_.y)); }

  DialogControl& controlOf(const Slot& slot) { return dialog_->controls[slot.index]; }

  // Makes the widget, wires its signals with the slot as data, places it at its template position
  // and syncs it from the control.
  void makeWidget(Slot& slot, DialogControl& c) {
    const ControlTemplate& t = c.layout;
    const int width = px(t.width), height = py(t.height);
    GtkWidget* w = nullptr;
    switch (t.kind) {
      case ControlKind::groupBox:
        w = gtk_frame_new(t.text.empty() ? nullptr : t.text.c_str());
        break;
      case ControlKind::label: {
        w = gtk_label_new(t.text.c_str());
        gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
        // controlCentred wins over controlRight, and neither flag gives left alignment.
        gtk_label_set_xalign(GTK_LABEL(w), (t.flags & controlCentred) ? 0.5f : (t.flags & controlRight) ? 1.0f : 0.0f);
        gtk_label_set_yalign(GTK_LABEL(w), 0.0f);
        if (t.flags & controlCentred) gtk_label_set_justify(GTK_LABEL(w), GTK_JUSTIFY_CENTER);
        break;
      }
      case ControlKind::pushButton:
        w = gtk_button_new_with_label(t.text.c_str());
        g_signal_connect(w, "clicked", G_CALLBACK(onClicked), &slot);
        if (t.flags & controlDefault) {
          gtk_widget_set_can_default(w, TRUE);
          gtk_window_set_default(GTK_WINDOW(window_), w);
        }
        break;
      case ControlKind::checkBox:
        w = gtk_check_button_new_with_label(t.text.c_str());
        g_signal_connect(w, "toggled", G_CALLBACK(onToggled), &slot);
        break;
      case ControlKind::radioButton: {
        GtkRadioButton* previous = nullptr;
        // Joins the last earlier radio button with the same group number; with none, previous
        // stays null and a new GTK group starts.
        for (size_t i = 0; i < slot.index; ++i) {
          const DialogControl& other = dialog_->controls[i];
          if (other.layout.kind == ControlKind::radioButton && other.group == c.group)
            previous = GTK_RADIO_BUTTON(slots_[i]->control);
        }
        w = gtk_radio_button_new_with_label_from_widget(previous, t.text.c_str());
        g_signal_connect(w, "toggled", G_CALLBACK(onToggled), &slot);
        break;
      }
      case ControlKind::dropDownList:
        w = gtk_combo_box_text_new();
        g_signal_connect(w, "changed", G_CALLBACK(onChanged), &slot);
        break;
      case ControlKind::trackbar:
        w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
        g_signal_connect(w, "change-value", G_CALLBACK(onChangeValue), &slot);
        g_signal_connect(w, "button-press-event", G_CALLBACK(onPress), &slot);
        g_signal_connect(w, "button-release-event", G_CALLBACK(onRelease), &slot);
        break;
      case ControlKind::bitmap: {
        // The picture is fitted 4 px inside the control on each axis. The frame is what is placed,
        // and the image is what the live preview covers.
        GdkPixbuf* picture = bitmapPicture(t.bitmapId, std::max(1, width - 4), std::max(1, height - 4));
        GtkWidget* image = picture ? gtk_image_new_from_pixbuf(picture) : gtk_image_new();
        if (picture) g_object_unref(picture);
        slot.control = image;
        w = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(w), (t.flags & controlSunken) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
        gtk_container_add(GTK_CONTAINER(w), image);
        break;
      }
    }
    if (!slot.control) slot.control = w;
    slot.widget = w;
    // Labels get only a width, so wrapped text can grow downward.
    gtk_widget_set_size_request(w, width, t.kind == ControlKind::label ? -1 : height);
    if (t.kind == ControlKind::label) gtk_widget_set_size_request(w, width, -1);
    gtk_fixed_put(GTK_FIXED(fixed_), w, px(t.x), py(t.y));
    // dialog.view is not set yet during build, so this direct call is what shows the initial
    // checks, items and ranges.
    controlChanged(*dialog_, c);
  }

  // The list is rebuilt only when its texts differ from the control's items, compared entry by
  // entry. The active index is set every time, and -1 clears it.
  void showItems(Slot& slot, const DialogControl& c) {
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(slot.control);
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    bool same = gtk_tree_model_iter_n_children(model, nullptr) == static_cast<int>(c.items.size());
    for (size_t i = 0; same && i < c.items.size(); ++i) {
      GtkTreeIter iter;
      gchar* shown = nullptr;
      if (gtk_tree_model_iter_nth_child(model, &iter, nullptr, static_cast<int>(i)))
        gtk_tree_model_get(model, &iter, 0, &shown, -1);
      // A row that cannot be read counts as a difference.
      same = shown && c.items[i] == shown;
      g_free(shown);
    }
    if (!same) {
      gtk_combo_box_text_remove_all(combo);
      for (const std::string& item : c.items) gtk_combo_box_text_append_text(combo, item.c_str());
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), c.selection);
  }

  // ---- input ----
  static void onClicked(GtkButton*, Slot* slot) {
    if (slot->view->syncing_) return;
    userPress(*slot->view->dialog_, slot->view->controlOf(*slot));
  }

  static void onToggled(GtkToggleButton* button, Slot* slot) {
    GtkView* view = slot->view;
    if (view->syncing_) return;
    DialogControl& c = view->controlOf(*slot);
    // A radio group reports the button leaving as well; only the chosen one is a click.
    if (c.layout.kind == ControlKind::radioButton && !gtk_toggle_button_get_active(button)) return;
    // When userPress refuses, because the dialog ended or the control is disabled or hidden, the
    // widget is reset from the model so its mark stays matched to checked.
    if (!userPress(*view->dialog_, c)) view->controlChanged(*view->dialog_, c);
  }

  static void onChanged(GtkComboBox* combo, Slot* slot) {
    GtkView* view = slot->view;
    if (view->syncing_) return;
    const int index = gtk_combo_box_get_active(combo);
    // GTK reports -1 when the active entry is cleared, which is not a user choice.
    if (index >= 0) userChoose(*view->dialog_, view->controlOf(*slot), index);
  }

  // Keys, the wheel, clicks and drags all arrive here; each becomes the trackbar code Windows
  // would send, and keys and single moves end with TB_ENDTRACK as there.
  static gboolean onChangeValue(GtkRange*, GtkScrollType scroll, gdouble value, Slot* slot) {
    GtkView* view = slot->view;
    // Returning TRUE stops GTK moving the slider itself; it moves only when userScroll changes the
    // position and the view is told.
    if (view->syncing_) return TRUE;
    DialogControl& c = view->controlOf(*slot);
    // With a range of 0 to 10, a value of 10.6 is clamped to 10 before rounding.
    const int target = static_cast<int>(std::lround(std::clamp(value, double(c.low), double(std::max(c.low, c.high)))));
    int code = TB_THUMBPOSITION;
    switch (scroll) {
      case GTK_SCROLL_STEP_BACKWARD:
      case GTK_SCROLL_STEP_FORWARD:
      case GTK_SCROLL_STEP_LEFT:
      case GTK_SCROLL_STEP_RIGHT:
      case GTK_SCROLL_STEP_UP:
      // The direction comes from comparing the target with the current position, so backward, left
      // and up behave alike.
      case GTK_SCROLL_STEP_DOWN: code = target < c.position ? TB_LINEUP : TB_LINEDOWN; break;
      case GTK_SCROLL_PAGE_BACKWARD:
      case GTK_SCROLL_PAGE_FORWARD:
      case GTK_SCROLL_PAGE_LEFT:
      case GTK_SCROLL_PAGE_RIGHT:
      case GTK_SCROLL_PAGE_UP:
      case GTK_SCROLL_PAGE_DOWN: code = target < c.position ? TB_PAGEUP : TB_PAGEDOWN; break;
      case GTK_SCROLL_START: code = TB_TOP; break;
      case GTK_SCROLL_END: code = TB_BOTTOM; break;
      // Mouse jumps and drags land here: TB_THUMBTRACK while button 1 is held, TB_THUMBPOSITION
      // otherwise.
      default: code = slot->dragging ? TB_THUMBTRACK : TB_THUMBPOSITION; break;
    }
    userScroll(*view->dialog_, c, code, target);
    // During a drag, onRelease sends the final TB_THUMBPOSITION and TB_ENDTRACK instead.
    if (!slot->dragging) userScroll(*view->dialog_, c, TB_ENDTRACK, 0);
    return TRUE;
  }

  static gboolean onPress(GtkWidget*, GdkEventButton* event, Slot* slot) {
    if (event->button == 1) slot->dragging = true;
    // FALSE lets GTK handle the press as usual.
    return FALSE;
  }

  static gboolean onRelease(GtkWidget*, GdkEventButton* event, Slot* slot) {
    if (event->button != 1 || !slot->dragging) return FALSE;
    slot->dragging = false;
    GtkView* view = slot->view;
    DialogControl& c = view->controlOf(*slot);
    // The release reports the position the drag left, then ends tracking.
    userScroll(*view->dialog_, c, TB_THUMBPOSITION, c.position);
    userScroll(*view->dialog_, c, TB_ENDTRACK, 0);
    return FALSE;
  }

  static gboolean onDelete(GtkWidget*, GdkEvent*, GtkView* view) {
    userClose(*view->dialog_);
    return TRUE;   // the dialog procedure decides; EndDialog closes the window
  }

  static gboolean onKey(GtkWidget* window, GdkEventKey* event, GtkView* view) {
    if (event->keyval == GDK_KEY_Escape) {
      userKey(*view->dialog_, VK_ESCAPE);
      return TRUE;
    }
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
      // A focused push button is pressed by Enter itself, as on Windows.
      if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
      userKey(*view->dialog_, VK_RETURN);
      return TRUE;
    }
    // Other keys go on to GTK for focus movement and activation.
    return FALSE;
  }

  // Starts the live preview once its picture is on the screen: an X11 window of its own goes over
  // the picture's area (in the picture's window, in device pixels).
  static gboolean onPreviewStart(gpointer data) {
    auto* view = static_cast<GtkView*>(data);
    GtkWidget* picture = view->previewSlot_->control;
    GdkWindow* window = gtk_widget_get_window(picture);
    GtkAllocation area{};
    gtk_widget_get_allocation(picture, &area);
    // Polls until the picture is mapped and laid out; an allocation of 1 px or less is treated as
    // not yet placed.
    if (!gtk_widget_get_mapped(picture) || !window || area.width <= 1 || area.height <= 1)
      return G_SOURCE_CONTINUE;
    // Cleared before the attempt, so a failure stops polling and a later livePreview call can
    // schedule a new start.
    view->previewStart_ = 0;
    if (!gdk_window_ensure_native(window)) return G_SOURCE_REMOVE;
    // The allocation is in logical pixels; the scale factor turns it into the device pixels X11
    // uses, so x 12 at scale 2 becomes 24.
    const int scale = gdk_window_get_scale_factor(window);
    const PreviewArea where{gdk_x11_window_get_xid(window), area.x * scale, area.y * scale,
                            area.width * scale, area.height * scale};
    view->preview_ = std::make_unique<DialogPreview>(
        gdk_x11_display_get_xdisplay(gtk_widget_get_display(view->window_)), where);
    const DialogControl& c = view->controlOf(*view->previewSlot_);
    // Shows the settings stored on the control, covering livePreview calls made before the start.
    if (c.livePreview) view->preview_->show(*c.livePreview);
    return G_SOURCE_REMOVE;
  }

  static gboolean onTick(gpointer data) {
    auto* view = static_cast<GtkView*>(data);
    // userClose does nothing once the dialog has ended, so later ticks after a request send
    // nothing more.
    if (terminationRequested()) userClose(*view->dialog_);
    return G_SOURCE_CONTINUE;
  }

  Dialog* dialog_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
  GMainLoop* loop_ = nullptr;
  // Id of the 100 ms termination check, removed by the destructor.
  guint timer_ = 0;
  Units units_;
  // A counter, so nested syncs keep input ignored until the outermost one ends.
  int syncing_ = 0;
  std::vector<std::unique_ptr<Slot>> slots_;
  Slot* previewSlot_ = nullptr;             // the picture the saver runs live in
  // Id of the pending preview start, zero when none; onPreviewStart and the destructor clear it.
  guint previewStart_ = 0;
  std::unique_ptr<DialogPreview> preview_;
};

}  // namespace

// Null when no display is set or GTK fails to start, in which case DialogBoxParamA returns -1.
std::unique_ptr<DialogView> makeGtkDialogView() {
  if (!gtkReady()) return nullptr;
  return std::make_unique<GtkView>();
}

}  // namespace tw32
