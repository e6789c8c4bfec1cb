// In-window notices: a short sentence over the top of the page for a few seconds, for what the
// user should know but need not answer (a link that could not be handed out). Never a dialog:
// the page keeps the focus and every click, and a new notice replaces the one shown.
#include <string>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {
namespace {

constexpr const char* notice_key = "ormel-notice";
/// Long enough to read a sentence, short enough not to linger over the page.
constexpr guint shown_seconds = 5;

// What a window's notice layer keeps: its one notice and the timer that hides it.
struct notice_slot {
    GtkWidget* box = nullptr;    // owned by the overlay
    GtkWidget* label = nullptr;  // owned by the box
    guint timer = 0;
};

void stop_timer(notice_slot& slot) {
    if (slot.timer != 0) g_source_remove(slot.timer);
    slot.timer = 0;
}

gboolean on_shown_long_enough(gpointer data) {
    auto* slot = static_cast<notice_slot*>(data);
    slot->timer = 0;
    guarded([slot] { gtk_widget_set_visible(slot->box, FALSE); });
    return G_SOURCE_REMOVE;
}

}  // namespace

GtkWidget* wrap_for_notices(GtkWidget* view) {
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), view);

    auto* slot = new notice_slot{};
    slot->label = gtk_label_new(nullptr);
    gtk_label_set_wrap(GTK_LABEL(slot->label), TRUE);
    // An address has no spaces to break at: without breaks inside words a long one makes the
    // notice as wide as the window, cut off at both sides.
    gtk_label_set_wrap_mode(GTK_LABEL(slot->label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(slot->label), 60);
    slot->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_append(GTK_BOX(slot->box), slot->label);
    // The theme's style for in-application notifications: a dark band hanging from the top.
    gtk_widget_add_css_class(slot->box, "app-notification");
    gtk_widget_set_halign(slot->box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(slot->box, GTK_ALIGN_START);
    // Clicks go through to the page, and the notice never takes the focus.
    gtk_widget_set_can_target(slot->box, FALSE);
    gtk_widget_set_focusable(slot->box, FALSE);
    gtk_widget_set_visible(slot->box, FALSE);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), slot->box);

    g_object_set_data_full(G_OBJECT(overlay), notice_key, slot, [](gpointer p) {
        auto* s = static_cast<notice_slot*>(p);
        stop_timer(*s);
        delete s;
    });
    return overlay;
}

void gtk_host::show_notice(std::string_view window, std::string_view text) {
    view_entry* entry = find_by_window(window);
    if (entry == nullptr || entry->view == nullptr) return;
    GtkWidget* overlay = gtk_widget_get_parent(GTK_WIDGET(entry->view));
    auto* slot =
        overlay != nullptr ? static_cast<notice_slot*>(g_object_get_data(G_OBJECT(overlay), notice_key)) : nullptr;
    if (slot == nullptr) return;
    const std::string shown(text);
    gtk_label_set_text(GTK_LABEL(slot->label), shown.c_str());
    gtk_widget_set_visible(slot->box, TRUE);
    // One notice at a time: the newest text, shown for the full time from now.
    stop_timer(*slot);
    slot->timer = g_timeout_add_seconds(shown_seconds, &on_shown_long_enough, slot);
}

}  // namespace ormel::host::gtk
