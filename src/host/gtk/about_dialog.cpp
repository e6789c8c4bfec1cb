// The standard About panel on GTK: a GtkAboutDialog filled from the menu's About metadata.
#include <string>
#include <vector>

#include "host/gtk/guarded.h"
#include "host/gtk/gtk_host.h"
#include "menu/menu.h"

namespace ormel::host::gtk {
namespace {

constexpr const char* dialog_key = "ormel-about-dialog";

// The open dialog, if any; GTK clears the weak pointer when the dialog is destroyed.
[[nodiscard]] GtkWindow** open_dialog_slot(GtkApplication* app) {
    auto* slot = static_cast<GtkWindow**>(g_object_get_data(G_OBJECT(app), dialog_key));
    if (slot == nullptr) {
        slot = new GtkWindow*(nullptr);
        g_object_set_data_full(G_OBJECT(app), dialog_key, slot, [](gpointer p) {
            auto* s = static_cast<GtkWindow**>(p);
            if (*s != nullptr) g_object_remove_weak_pointer(G_OBJECT(*s), reinterpret_cast<gpointer*>(s));
            delete s;
        });
    }
    return slot;
}

void set_optional(GtkAboutDialog* dialog, void (*setter)(GtkAboutDialog*, const char*),
                  const std::optional<std::string>& value) {
    if (value) setter(dialog, value->c_str());
}

[[nodiscard]] GtkWindow* make_dialog(const menu::about_metadata& about) {
    GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
    // Only what the metadata holds is shown: the dialog has no defaults of its own for the rights
    // line or the authors, so a field that is absent leaves no trace.
    set_optional(dialog, gtk_about_dialog_set_program_name, about.name);
    if (about.version) {
        std::string version = *about.version;
        if (about.short_version && *about.short_version != version) version += " (" + *about.short_version + ")";
        gtk_about_dialog_set_version(dialog, version.c_str());
    }
    set_optional(dialog, gtk_about_dialog_set_copyright, about.rights);
    set_optional(dialog, gtk_about_dialog_set_comments, about.comments);
    set_optional(dialog, gtk_about_dialog_set_license, about.license);
    set_optional(dialog, gtk_about_dialog_set_website, about.website);
    set_optional(dialog, gtk_about_dialog_set_website_label, about.website_label);
    if (about.authors && !about.authors->empty()) {
        std::vector<const char*> names;
        for (const std::string& a : *about.authors) names.push_back(a.c_str());
        names.push_back(nullptr);
        gtk_about_dialog_set_authors(dialog, names.data());
    }
    if (about.credits) {
        const char* credits[] = {about.credits->c_str(), nullptr};
        gtk_about_dialog_add_credit_section(dialog, "Credits", credits);
    }
    // The application's icon, the one its windows carry; GTK 4's panel shows none by itself.
    if (const char* icon = gtk_window_get_default_icon_name()) gtk_about_dialog_set_logo_icon_name(dialog, icon);
    return GTK_WINDOW(dialog);
}

// The panel's texts are selectable, and the first of them takes the focus when it opens, which
// selects it whole: the name would show highlighted as if the user had selected it. Nothing is
// selected until the user selects something.
void clear_selections(GtkWidget* root) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        if (GTK_IS_LABEL(c) && gtk_label_get_selectable(GTK_LABEL(c))) gtk_label_select_region(GTK_LABEL(c), 0, 0);
        clear_selections(c);
    }
}

void on_focus_widget(GObject* dialog, GParamSpec*, gpointer) {
    guarded([&] {
        // Only the selection that came with the focus; a later one is the user's.
        clear_selections(GTK_WIDGET(dialog));
        g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(on_focus_widget), nullptr);
    });
}

}  // namespace

void show_about_dialog(gtk_host& host, const menu::about_metadata& about) {
    GtkApplication* app = host.application();
    if (app == nullptr) return;
    GtkWindow** slot = open_dialog_slot(app);
    // Choosing About again brings the open panel forward instead of stacking a second one.
    if (*slot != nullptr) {
        gtk_window_present(*slot);
        return;
    }
    GtkWindow* dialog = make_dialog(about);
    if (GtkWindow* parent = gtk_application_get_active_window(app)) {
        gtk_window_set_transient_for(dialog, parent);
        gtk_window_set_destroy_with_parent(dialog, TRUE);
    }
    // Not modal: the About panel never blocks the window it was opened from.
    gtk_window_set_modal(dialog, FALSE);
    gtk_window_set_hide_on_close(dialog, FALSE);
    *slot = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(slot));
    // While the panel has the focus, Quit and Hide still answer their keys.
    attach_application_shortcuts(host, dialog);
    g_signal_connect(dialog, "notify::focus-widget", G_CALLBACK(on_focus_widget), nullptr);
    gtk_window_present(dialog);
    clear_selections(GTK_WIDGET(dialog));
}

}  // namespace ormel::host::gtk
