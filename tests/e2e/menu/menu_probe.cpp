// The program's start-up path with the real GTK host, plus a reader of what GTK rendered: once the
// main window is up it opens each submenu of the menu bar, prints the widgets a user sees in it,
// then opens About and prints that panel's visible texts, and quits through the Quit action.
//
// Output, one line each, tab-separated:
//   menu <title>
//   item <title> <accelerator label or empty> <enabled|disabled> <submenu|->
//   separator
//   about-title <window title>
//   about-label <text>
//   about-logo <icon name, or empty>
//   about-focus <type of the widget that has the focus in the About panel, or none>
//   about-selected <text of a label that shows a selection>
//   about-below <pixels of the panel's content below its last text>
//   about-count <number of About windows after choosing About twice>
//   done
//
// With ORMEL_E2E_PROBE_NOTICES=1 it reads the main window's in-window notices instead, until it
// is ended by a signal: a line each time what they show changes,
//   notices <number shown> <text of the first shown, or empty>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/gtk/catalogue.h"
#include "host/gtk/gtk_host.h"
#include "policy/start_url.h"
#include "program/main_window.h"
#include "program/start.h"
#include "shell/builder.h"

namespace {

using namespace ormel;

void line(std::initializer_list<std::string_view> fields) {
    std::string out;
    for (std::string_view f : fields) {
        if (!out.empty()) out += '\t';
        out += f;
    }
    std::printf("%s\n", out.c_str());
    std::fflush(stdout);
}

[[noreturn]] void fail(std::string_view message) {
    std::fprintf(stderr, "menu_probe: %.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(2);
}

bool is_type(GtkWidget* w, const char* name) { return std::string_view(G_OBJECT_TYPE_NAME(w)) == name; }

GtkWidget* find_descendant(GtkWidget* root, GType type) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(c, type)) return c;
        if (GtkWidget* found = find_descendant(c, type)) return found;
    }
    return nullptr;
}

void selected_labels(GtkWidget* root, std::vector<std::string>& out) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        int start = 0;
        int end = 0;
        if (GTK_IS_LABEL(c) && gtk_widget_get_mapped(c) && gtk_label_get_selection_bounds(GTK_LABEL(c), &start, &end)) {
            out.emplace_back(gtk_label_get_text(GTK_LABEL(c)));
        }
        selected_labels(c, out);
    }
}

void mapped_labels(GtkWidget* root, std::vector<std::string>& out) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        if (!gtk_widget_get_mapped(c)) continue;
        if (GTK_IS_LABEL(c)) {
            const char* text = gtk_label_get_text(GTK_LABEL(c));
            if (text != nullptr && *text != '\0') out.emplace_back(text);
        }
        mapped_labels(c, out);
    }
}

// An entry that opens a submenu draws an arrow at its end.
bool has_arrow(GtkWidget* root) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        if (!gtk_widget_get_mapped(c)) continue;
        if (std::string_view(gtk_widget_get_css_name(c)) == "arrow") return true;
        if (has_arrow(c)) return true;
    }
    return false;
}

// Prints the rendered entries of an open popover menu in the order they are drawn.
void dump_entries(GtkWidget* root) {
    for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
        if (!gtk_widget_get_mapped(c)) continue;
        if (is_type(c, "GtkModelButton")) {
            std::vector<std::string> texts;
            mapped_labels(c, texts);
            line({"item", texts.empty() ? "" : texts[0], texts.size() > 1 ? texts[1] : "",
                  gtk_widget_is_sensitive(c) ? "enabled" : "disabled", has_arrow(c) ? "submenu" : "-"});
            continue;
        }
        if (GTK_IS_SEPARATOR(c)) {
            line({"separator"});
            continue;
        }
        dump_entries(c);
    }
}

// The probe's steps, run from a timer so that GTK can map and draw between them.
class probe {
public:
    explicit probe(GtkApplication* app) : m_app(app) {}

    void start() { g_timeout_add(100, &probe::tick, this); }

private:
    static gboolean tick(gpointer self) {
        return static_cast<probe*>(self)->step() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }

    GtkWindow* main_window() {
        GtkWindow* w = gtk_application_get_active_window(m_app);
        if (w == nullptr) {
            GList* all = gtk_application_get_windows(m_app);
            w = all != nullptr ? GTK_WINDOW(all->data) : nullptr;
        }
        return w;
    }

    std::vector<GtkWidget*> bar_items() {
        std::vector<GtkWidget*> items;
        GtkWindow* w = main_window();
        if (w == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(w))) return items;
        GtkWidget* bar = find_descendant(GTK_WIDGET(w), GTK_TYPE_POPOVER_MENU_BAR);
        if (bar == nullptr) return items;
        for (GtkWidget* c = gtk_widget_get_first_child(bar); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
            items.push_back(c);
        }
        return items;
    }

    std::vector<GtkWindow*> about_windows() {
        std::vector<GtkWindow*> found;
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            auto* w = GTK_WINDOW(g_list_model_get_item(toplevels, i));
            if (GTK_IS_ABOUT_DIALOG(w) && gtk_widget_get_mapped(GTK_WIDGET(w))) found.push_back(w);
            g_object_unref(w);
        }
        return found;
    }

    // The lowest edge of the mapped texts in `root`, in the coordinates of `window`.
    static float lowest_text(GtkWidget* root, GtkWidget* window) {
        float lowest = 0;
        for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
            graphene_rect_t bounds;
            if (GTK_IS_LABEL(c) && gtk_widget_get_mapped(c) && gtk_widget_compute_bounds(c, window, &bounds)) {
                lowest = std::max(lowest, bounds.origin.y + bounds.size.height);
            }
            lowest = std::max(lowest, lowest_text(c, window));
        }
        return lowest;
    }

    // The height of the panel's content below its last text.
    static int room_below_texts(GtkWindow* about) {
        GtkWidget* content = gtk_window_get_child(about);
        graphene_rect_t bounds;
        if (content == nullptr || !gtk_widget_compute_bounds(content, GTK_WIDGET(about), &bounds)) return -1;
        return static_cast<int>(bounds.origin.y + bounds.size.height - lowest_text(content, GTK_WIDGET(about)));
    }

    bool step() {
        if (++m_ticks > 300) fail("timed out in step " + std::to_string(m_step));
        switch (m_step) {
            case 0: {  // the window is up and its bar has its items
                m_items = bar_items();
                if (m_items.empty() || !gtk_widget_get_mapped(m_items.front())) return true;
                m_step = 1;
                return true;
            }
            case 1: {  // open the next submenu
                if (m_index >= m_items.size()) {
                    m_step = 3;
                    return true;
                }
                GtkWidget* item = m_items[m_index];
                std::vector<std::string> texts;
                mapped_labels(item, texts);
                line({"menu", texts.empty() ? "" : texts[0]});
                m_popover = find_descendant(item, GTK_TYPE_POPOVER_MENU);
                if (m_popover == nullptr) fail("a menu bar item has no menu");
                gtk_popover_popup(GTK_POPOVER(m_popover));
                m_step = 2;
                return true;
            }
            case 2: {  // read it once it is on screen
                if (!gtk_widget_get_mapped(m_popover)) return true;
                dump_entries(m_popover);
                gtk_popover_popdown(GTK_POPOVER(m_popover));
                ++m_index;
                m_step = 1;
                return true;
            }
            case 3: {  // choose About twice: one panel
                g_action_group_activate_action(G_ACTION_GROUP(m_app), "about", nullptr);
                g_action_group_activate_action(G_ACTION_GROUP(m_app), "about", nullptr);
                m_step = 4;
                return true;
            }
            case 4: {
                const auto windows = about_windows();
                if (windows.empty()) return true;
                GtkWindow* about = windows.front();
                const char* title = gtk_window_get_title(about);
                line({"about-title", title != nullptr ? title : ""});
                std::vector<std::string> texts;
                mapped_labels(GTK_WIDGET(about), texts);
                for (const std::string& t : texts) line({"about-label", t});
                const char* logo = gtk_about_dialog_get_logo_icon_name(GTK_ABOUT_DIALOG(about));
                line({"about-logo", logo != nullptr ? logo : ""});
                line({"about-count", std::to_string(windows.size())});
                m_about = about;
                m_step = 5;
                return true;
            }
            case 5: {  // what has the focus once the panel is shown, what shows selected, its room
                // GTK gives a window its first focus as it shows it: what has it now keeps it.
                GtkWidget* focus = gtk_window_get_focus(m_about);
                line({"about-focus", focus != nullptr ? G_OBJECT_TYPE_NAME(focus) : "none"});
                std::vector<std::string> selected;
                selected_labels(GTK_WIDGET(m_about), selected);
                for (const std::string& t : selected) line({"about-selected", t});
                line({"about-below", std::to_string(room_below_texts(m_about))});
                gtk_window_destroy(m_about);
                m_step = 6;
                return true;
            }
            default:  // leave the way a user does
                line({"done"});
                g_action_group_activate_action(G_ACTION_GROUP(m_app), "quit", nullptr);
                return false;
        }
    }

    GtkApplication* m_app;
    int m_step = 0;
    int m_ticks = 0;
    std::vector<GtkWidget*> m_items;
    std::size_t m_index = 0;
    GtkWidget* m_popover = nullptr;
    GtkWindow* m_about = nullptr;
};

// Reads the notices shown over the main window's page (the theme's in-application notification
// style) every 50 ms and prints each change.
class notice_reader {
public:
    explicit notice_reader(GtkApplication* app) : m_app(app) {}

    void start() { g_timeout_add(50, &notice_reader::tick, this); }

private:
    static void shown(GtkWidget* root, std::vector<std::string>& out) {
        for (GtkWidget* c = gtk_widget_get_first_child(root); c != nullptr; c = gtk_widget_get_next_sibling(c)) {
            if (gtk_widget_has_css_class(c, "app-notification") && gtk_widget_get_mapped(c)) {
                std::vector<std::string> texts;
                mapped_labels(c, texts);
                out.push_back(texts.empty() ? "" : texts.front());
                continue;
            }
            shown(c, out);
        }
    }

    static gboolean tick(gpointer self) {
        auto* reader = static_cast<notice_reader*>(self);
        GList* windows = gtk_application_get_windows(reader->m_app);
        std::vector<std::string> now;
        if (windows != nullptr) shown(GTK_WIDGET(windows->data), now);
        const std::string state = std::to_string(now.size()) + "\t" + (now.empty() ? "" : now.front());
        if (state != reader->m_last) {
            reader->m_last = state;
            line({"notices", state});
        }
        return G_SOURCE_CONTINUE;
    }

    GtkApplication* m_app;
    std::string m_last = "0\t";
};

}  // namespace

int main() {
    // The probe is not beside the program's catalogues: it names the build tree's.
    host::gtk::open_catalogue(ORMEL_BUILD_LOCALE_DIR);
    auto start = policy::select_start_url(support::process_environment, "about:blank");
    if (!start) fail("ORMEL_APP_URL must name the page to load");

    host::gtk::gtk_host host("com.ormelcoaching.desktop");
    auto reader = std::make_unique<probe>(host.application());
    auto notices = std::make_unique<notice_reader>(host.application());
    const bool read_notices =
        std::string_view(g_getenv("ORMEL_E2E_PROBE_NOTICES") ? g_getenv("ORMEL_E2E_PROBE_NOTICES") : "") == "1";
    program::start_adjustments adjust;
    adjust.builder = [start = *start, &reader, &notices, read_notices](shell::builder& builder) {
        builder.set_setup([start, &reader, &notices, read_notices](shell::app& app) {
            auto made = program::create_main_window(app, start);
            if (made && read_notices) {
                notices->start();
            } else if (made) {
                reader->start();
            }
            return made;
        });
    };
    auto status = program::start(host, *start, adjust);
    if (!status) fail(status.error().description);
    return *status;
}
