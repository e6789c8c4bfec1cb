// The standard About panel on GTK: a GtkAboutDialog filled from the menu's About metadata.
#include <string>
#include <vector>

#include "host/gtk/catalogue.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"
#include "menu/menu.h"
#include "support/translation.h"

namespace ormel::host::gtk {
namespace {

constexpr const char* dialog_key = "ormel-about-dialog";
constexpr int about_width = 360;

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
        const std::string section = translate(support::translatable("Credits"));
        gtk_about_dialog_add_credit_section(dialog, section.c_str(), credits);
    }
    // The application's icon, the one its windows carry; GTK 4's panel shows none by itself.
    if (const char* icon = gtk_window_get_default_icon_name()) gtk_about_dialog_set_logo_icon_name(dialog, icon);
    return GTK_WINDOW(dialog);
}

// The panel's texts are selectable, and a selectable text with the focus shows a caret (the
// first of them takes the focus when the panel opens, selected whole). The panel holds a name and
// a version, nothing a user edits or needs to copy: no text is selectable, so none takes the focus
// or shows a caret or a selection.
void make_texts_plain(GtkWidget* root) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        if (GTK_IS_LABEL(c)) gtk_label_set_selectable(GTK_LABEL(c), FALSE);
        make_texts_plain(c);
    }
}

// The panel's pages sit in a stack that keeps room for the tallest of them (credits, licence,
// which this panel never shows) and asks for a fixed height besides: the panel showed a large
// empty area below the version. Here the stack is as tall as the page it shows, and the panel as
// large as its content.
void fit_to_content(GtkWidget* root) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        if (GTK_IS_STACK(c)) {
            gtk_stack_set_vhomogeneous(GTK_STACK(c), FALSE);
            gtk_stack_set_hhomogeneous(GTK_STACK(c), FALSE);
            gtk_widget_set_size_request(c, -1, -1);
        }
        fit_to_content(c);
    }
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
    make_texts_plain(GTK_WIDGET(dialog));
    fit_to_content(GTK_WIDGET(dialog));
    // As wide as the panel usually is, so that its title shows in full; as tall as its content.
    gtk_window_set_default_size(dialog, about_width, -1);
    gtk_window_set_resizable(dialog, FALSE);
    gtk_window_present(dialog);
}

}  // namespace ormel::host::gtk
