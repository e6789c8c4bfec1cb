// The application menu on GTK: a GMenu menu bar inside each window, its actions, and the keyboard
// shortcuts that reach them once the web view has declined a key.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"
#include "menu/desktop_shortcut.h"
#include "menu/menu.h"
#include "menu/window_shortcuts.h"

namespace ormel::host::gtk {
namespace {

using menu::action;

// The GAction behind each menu action. Application actions act on the program as a whole,
// window actions on the window whose menu bar or keyboard focus they came from.
struct action_binding {
    action what;
    const char* detailed_name;  // null: the item opens a submenu instead of acting
};

constexpr std::array<action_binding, 15> bindings{{
    {action::show_about, "app.about"},
    {action::show_services, nullptr},
    {action::hide_application, "app.hide"},
    {action::hide_other_applications, "app.hide-others"},
    {action::quit, "app.quit"},
    {action::close_window, "win.close"},
    {action::undo, "win.undo"},
    {action::redo, "win.redo"},
    {action::cut, "win.cut"},
    {action::copy, "win.copy"},
    {action::paste, "win.paste"},
    {action::select_all, "win.select-all"},
    {action::toggle_full_screen, "win.fullscreen"},
    {action::minimize, "win.minimize"},
    {action::zoom, "win.zoom"},
}};

[[nodiscard]] const char* detailed_name(action what) {
    const auto row = std::ranges::find(bindings, what, &action_binding::what);
    return row == bindings.end() ? nullptr : row->detailed_name;
}

constexpr const char* present_window_action = "present-window";
constexpr const char* help_search_action = "app.help-search";
constexpr const char* no_help_search_label = "No Help Search on This Desktop";
constexpr const char* state_key = "ormel-menu-bar";

// GTK menus read "_" as a mnemonic marker; a name that contains one must show it as written.
[[nodiscard]] std::string escape_mnemonics(std::string_view title) {
    std::string escaped;
    escaped.reserve(title.size());
    for (char c : title) {
        if (c == '_') escaped += '_';
        escaped += c;
    }
    return escaped;
}

// What the application keeps for as long as its menu bar is installed.
struct menu_state {
    gtk_host* host = nullptr;
    menu::menu_bar menu;
    gobject_ptr<GMenu> model;
    // The section of the Window submenu that lists the open windows.
    gobject_ptr<GMenu> window_list;
};

[[nodiscard]] menu_state* state_of(GtkApplication* app) {
    return static_cast<menu_state*>(g_object_get_data(G_OBJECT(app), state_key));
}

[[nodiscard]] gobject_ptr<GMenuItem> make_item(const gtk_host& host, const menu::item& it) {
    const std::string label = escape_mnemonics(it.title);
    if (it.submenu) {
        // Services: the desktop has no services to offer, so the submenu stays empty.
        auto empty = gobject_ptr<GMenu>::adopt(g_menu_new());
        return gobject_ptr<GMenuItem>::adopt(g_menu_item_new_submenu(label.c_str(), G_MENU_MODEL(empty.get())));
    }
    const char* name = it.action ? detailed_name(*it.action) : nullptr;
    auto item = gobject_ptr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), name));
    // The label only; the shortcut itself is the window's shortcut controller's, so that the page
    // sees the key first.
    if (const auto keys = menu::desktop_shortcut(it)) {
        g_menu_item_set_attribute(item.get(), "accel", "s", host.accelerator_text(*keys).c_str());
    }
    return item;
}

// One GMenu per submenu; separators become section boundaries, as GTK draws them.
[[nodiscard]] gobject_ptr<GMenu> make_submenu(const gtk_host& host, const menu::submenu& sub, GMenu* window_list) {
    auto result = gobject_ptr<GMenu>::adopt(g_menu_new());
    auto section = gobject_ptr<GMenu>::adopt(g_menu_new());
    const auto flush = [&] {
        if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) == 0) return;
        g_menu_append_section(result.get(), nullptr, G_MENU_MODEL(section.get()));
        section = gobject_ptr<GMenu>::adopt(g_menu_new());
    };
    for (const menu::item& it : sub.items) {
        if (it.kind == menu::item_kind::separator) {
            flush();
            continue;
        }
        g_menu_append_item(section.get(), make_item(host, it).get());
    }
    flush();
    if (window_list != nullptr) g_menu_append_section(result.get(), nullptr, G_MENU_MODEL(window_list));
    // The help menu is where the desktop would put its help search; this desktop has none, and an
    // empty popup looks broken, so the place says so, disabled.
    if (sub.id == menu::help_menu_id && g_menu_model_get_n_items(G_MENU_MODEL(result.get())) == 0) {
        g_menu_append(result.get(), no_help_search_label, help_search_action);
    }
    return result;
}

[[nodiscard]] gobject_ptr<GMenu> make_model(const gtk_host& host, const menu::menu_bar& bar, GMenu* window_list) {
    auto model = gobject_ptr<GMenu>::adopt(g_menu_new());
    for (const menu::submenu& sub : bar.submenus) {
        const bool is_window_menu = sub.id == menu::window_menu_id;
        auto submenu = make_submenu(host, sub, is_window_menu ? window_list : nullptr);
        g_menu_append_submenu(model.get(), escape_mnemonics(sub.title).c_str(), G_MENU_MODEL(submenu.get()));
    }
    return model;
}

// ---- The list of open windows in the Window submenu ------------------------------------------

void refresh_window_list(GtkApplication* app) {
    menu_state* state = state_of(app);
    if (state == nullptr) return;
    GMenu* list = state->window_list.get();
    g_menu_remove_all(list);
    // GTK keeps the most recently focused window first; the menu lists them in opening order.
    std::vector<GtkApplicationWindow*> windows;
    for (GList* l = gtk_application_get_windows(app); l != nullptr; l = l->next) {
        if (GTK_IS_APPLICATION_WINDOW(l->data)) windows.push_back(GTK_APPLICATION_WINDOW(l->data));
    }
    std::ranges::sort(windows, {}, [](GtkApplicationWindow* w) { return gtk_application_window_get_id(w); });
    for (GtkApplicationWindow* window : windows) {
        const char* title = gtk_window_get_title(GTK_WINDOW(window));
        const std::string label = escape_mnemonics(title != nullptr ? title : "");
        auto item = gobject_ptr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), nullptr));
        g_menu_item_set_action_and_target_value(item.get(), "app.present-window",
                                                g_variant_new_uint32(gtk_application_window_get_id(window)));
        g_menu_append_item(list, item.get());
    }
}

void on_window_title(GObject* window, GParamSpec*, gpointer) {
    guarded([&] {
        GtkApplication* app = gtk_window_get_application(GTK_WINDOW(window));
        if (app != nullptr) refresh_window_list(app);
    });
}

void on_window_added(GtkApplication* app, GtkWindow* window, gpointer) {
    guarded([&] {
        g_signal_connect(window, "notify::title", G_CALLBACK(on_window_title), nullptr);
        refresh_window_list(app);
    });
}

void on_window_removed(GtkApplication* app, GtkWindow* window, gpointer) {
    guarded([&] {
        g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_window_title), nullptr);
        refresh_window_list(app);
    });
}

// ---- Application actions ---------------------------------------------------------------------

void on_about(GSimpleAction*, GVariant*, gpointer app) {
    guarded([&] {
        if (menu_state* state = state_of(GTK_APPLICATION(app))) show_about_dialog(*state->host, state->menu.about);
    });
}

// The desktop has no "hide the application": minimising every window is the nearest thing, and
// the windows come back from the task bar as they were. Every window of the program goes, its
// panels (About) with the main window.
void on_hide(GSimpleAction*, GVariant*, gpointer) {
    guarded([&] {
        GListModel* toplevels = gtk_window_get_toplevels();
        std::vector<gobject_ptr<GtkWindow>> shown;
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            auto window = gobject_ptr<GtkWindow>::adopt(GTK_WINDOW(g_list_model_get_item(toplevels, i)));
            if (gtk_widget_get_visible(GTK_WIDGET(window.get()))) shown.push_back(std::move(window));
        }
        for (const auto& window : shown) gtk_window_minimize(window.get());
    });
}

// A program cannot hide the other programs here, nor search a help that the desktop does not
// have; both items are shown, disabled (see below).
void on_disabled_item(GSimpleAction*, GVariant*, gpointer) {}

// Quitting ends the loop directly: no window is asked whether it may close.
void on_quit(GSimpleAction*, GVariant*, gpointer app) {
    guarded([&] {
        if (menu_state* state = state_of(GTK_APPLICATION(app))) {
            state->host->quit();
        } else {
            g_application_quit(G_APPLICATION(app));
        }
    });
}

void on_present_window(GSimpleAction*, GVariant* id, gpointer app) {
    guarded([&] {
        GtkWindow* window = gtk_application_get_window_by_id(GTK_APPLICATION(app), g_variant_get_uint32(id));
        if (window != nullptr) gtk_window_present(window);
    });
}

void add_application_actions(GtkApplication* app) {
    static const GActionEntry entries[] = {
        {"about", on_about, nullptr, nullptr, nullptr, {}},
        {"hide", on_hide, nullptr, nullptr, nullptr, {}},
        {"hide-others", on_disabled_item, nullptr, nullptr, nullptr, {}},
        {"quit", on_quit, nullptr, nullptr, nullptr, {}},
        {present_window_action, on_present_window, "u", nullptr, nullptr, {}},
        {"help-search", on_disabled_item, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(app), entries, G_N_ELEMENTS(entries), app);
    for (const char* never : {"hide-others", "help-search"}) {
        if (GAction* action = g_action_map_lookup_action(G_ACTION_MAP(app), never)) {
            g_simple_action_set_enabled(G_SIMPLE_ACTION(action), FALSE);
        }
    }
}

void install_model(GtkApplication* app) {
    if (menu_state* state = state_of(app)) gtk_application_set_menubar(app, G_MENU_MODEL(state->model.get()));
}

void on_startup(GApplication* app, gpointer) {
    guarded([app] { install_model(GTK_APPLICATION(app)); });
}

// ---- Window actions --------------------------------------------------------------------------

// What a window's actions act on. Owned by the window, so it lives exactly as long as they do.
struct window_target {
    gtk_host* host = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string label;
};

constexpr const char* target_key = "ormel-menu-target";

[[nodiscard]] window_target& target(gpointer data) { return *static_cast<window_target*>(data); }

// Edits go to the page: the web view is the window's only focusable content.
void run_editing_command(gpointer data, const char* command) {
    guarded([&] {
        window_target& t = target(data);
        if (t.view != nullptr) webkit_web_view_execute_editing_command(t.view, command);
    });
}

void on_undo(GSimpleAction*, GVariant*, gpointer data) { run_editing_command(data, WEBKIT_EDITING_COMMAND_UNDO); }
void on_redo(GSimpleAction*, GVariant*, gpointer data) { run_editing_command(data, WEBKIT_EDITING_COMMAND_REDO); }
void on_cut(GSimpleAction*, GVariant*, gpointer data) { run_editing_command(data, WEBKIT_EDITING_COMMAND_CUT); }
void on_copy(GSimpleAction*, GVariant*, gpointer data) { run_editing_command(data, WEBKIT_EDITING_COMMAND_COPY); }
void on_paste(GSimpleAction*, GVariant*, gpointer data) { run_editing_command(data, WEBKIT_EDITING_COMMAND_PASTE); }
void on_select_all(GSimpleAction*, GVariant*, gpointer data) {
    run_editing_command(data, WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

// The window-state items use the host's own requests, so the menu and the core ask for the
// same thing in the same way. Closing takes the path of the title bar's close button.
void on_close(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        window_target& t = target(data);
        (void)t.host->close_window(t.label);
    });
}

void on_minimize(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        window_target& t = target(data);
        (void)t.host->minimize_window(t.label);
    });
}

void on_zoom(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        window_target& t = target(data);
        (void)t.host->toggle_maximize_window(t.label);
    });
}

void on_fullscreen(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        window_target& t = target(data);
        (void)t.host->toggle_fullscreen_window(t.label);
    });
}

// The page commands of the window's own shortcuts. Back and forward at either end of the history
// do nothing, as a browser's do.
// A reload the user asks for also starts the window's count of lost web processes afresh.
void note_reload(window_target& t) {
    if (view_entry* entry = t.host->find_by_view(t.view)) report_user_navigation(*entry);
}

void on_reload(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        window_target& t = target(data);
        if (t.view == nullptr) return;
        note_reload(t);
        webkit_web_view_reload(t.view);
    });
}

void on_reload_bypassing_cache(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        window_target& t = target(data);
        if (t.view == nullptr) return;
        note_reload(t);
        webkit_web_view_reload_bypass_cache(t.view);
    });
}

void on_go_back(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        WebKitWebView* view = target(data).view;
        if (view != nullptr && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
    });
}

void on_go_forward(GSimpleAction*, GVariant*, gpointer data) {
    guarded([&] {
        WebKitWebView* view = target(data).view;
        if (view != nullptr && webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
    });
}

struct page_command_binding {
    menu::page_command command;
    const char* detailed_name;
};

constexpr std::array<page_command_binding, 4> page_command_bindings{{
    {menu::page_command::reload, "win.reload"},
    {menu::page_command::reload_bypassing_cache, "win.reload-bypass-cache"},
    {menu::page_command::go_back, "win.go-back"},
    {menu::page_command::go_forward, "win.go-forward"},
}};

constexpr GActionEntry window_entries[] = {
    {"reload", on_reload, nullptr, nullptr, nullptr, {}},
    {"reload-bypass-cache", on_reload_bypassing_cache, nullptr, nullptr, nullptr, {}},
    {"go-back", on_go_back, nullptr, nullptr, nullptr, {}},
    {"go-forward", on_go_forward, nullptr, nullptr, nullptr, {}},
    {"close", on_close, nullptr, nullptr, nullptr, {}},
    {"undo", on_undo, nullptr, nullptr, nullptr, {}},
    {"redo", on_redo, nullptr, nullptr, nullptr, {}},
    {"cut", on_cut, nullptr, nullptr, nullptr, {}},
    {"copy", on_copy, nullptr, nullptr, nullptr, {}},
    {"paste", on_paste, nullptr, nullptr, nullptr, {}},
    {"select-all", on_select_all, nullptr, nullptr, nullptr, {}},
    {"fullscreen", on_fullscreen, nullptr, nullptr, nullptr, {}},
    {"minimize", on_minimize, nullptr, nullptr, nullptr, {}},
    {"zoom", on_zoom, nullptr, nullptr, nullptr, {}},
};

// A GtkApplicationWindow carries the "win" actions itself (and its menu bar finds them there);
// any other window gets them as an inserted group under the same prefix.
void add_window_actions(GtkWindow* window, window_target* data) {
    if (GTK_IS_APPLICATION_WINDOW(window)) {
        g_action_map_add_action_entries(G_ACTION_MAP(window), window_entries, G_N_ELEMENTS(window_entries), data);
        return;
    }
    auto group = gobject_ptr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    g_action_map_add_action_entries(G_ACTION_MAP(group.get()), window_entries, G_N_ELEMENTS(window_entries), data);
    gtk_widget_insert_action_group(GTK_WIDGET(window), "win", G_ACTION_GROUP(group.get()));
}

void add_shortcut(GtkEventController* controller, const std::string& accel, const char* name) {
    GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(accel.c_str());
    if (trigger == nullptr) return;
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                         gtk_shortcut_new(trigger, gtk_named_action_new(name)));
}

// The shortcuts sit on the window in the bubble phase: a key reaches them only after the web
// view (and the page, which may cancel it) has let it go. The window's page shortcuts (reload,
// history) join them there, in the same order, without being menu items.
void add_shortcuts(const gtk_host& host, GtkWindow* window, const menu::menu_bar& bar) {
    GtkEventController* controller = gtk_shortcut_controller_new();
    gtk_event_controller_set_name(controller, "ormel-menu-shortcuts");
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
    for (const menu::window_shortcut& s : menu::window_shortcuts()) {
        const auto row = std::ranges::find(page_command_bindings, s.command, &page_command_binding::command);
        if (row != page_command_bindings.end())
            add_shortcut(controller, host.accelerator_text(s.keys), row->detailed_name);
    }
    std::vector<std::string> seen;
    for (const menu::submenu& sub : bar.submenus) {
        for (const menu::item& it : sub.items) {
            const auto keys = menu::desktop_shortcut(it);
            const char* name = it.action ? detailed_name(*it.action) : nullptr;
            if (!keys || name == nullptr) continue;
            std::string accel = host.accelerator_text(*keys);
            if (std::ranges::find(seen, accel) != seen.end()) continue;  // Close Window is listed twice
            add_shortcut(controller, accel, name);
            seen.push_back(std::move(accel));
        }
    }
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

// A panel of the program's own (About) answers the application's shortcuts (Quit, Hide) like the
// main window: its keys would otherwise go nowhere.
void add_application_shortcuts(const gtk_host& host, GtkWindow* window, const menu::menu_bar& bar) {
    GtkEventController* controller = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_BUBBLE);
    for (const menu::submenu& sub : bar.submenus) {
        for (const menu::item& it : sub.items) {
            const auto keys = menu::desktop_shortcut(it);
            const char* name = it.action ? detailed_name(*it.action) : nullptr;
            if (keys && name != nullptr && std::string_view(name).starts_with("app.")) {
                add_shortcut(controller, host.accelerator_text(*keys), name);
            }
        }
    }
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

// In full screen, for the page's element or the whole window, the page gets the whole screen: the
// menu bar steps aside and comes back when full screen ends. Its shortcuts keep working.
void on_fullscreened(GObject* window, GParamSpec*, gpointer) {
    guarded([&] {
        auto* app_window = GTK_APPLICATION_WINDOW(window);
        gtk_application_window_set_show_menubar(app_window, !gtk_window_is_fullscreen(GTK_WINDOW(window)));
    });
}

}  // namespace

std::expected<void, support::error> install_menu_bar(gtk_host& host, const menu::menu_bar& menu) {
    GtkApplication* app = host.application();
    if (app == nullptr) return std::unexpected(support::error{"the application does not exist"});
    if (state_of(app) != nullptr) return std::unexpected(support::error{"the menu bar was installed before"});

    auto state = std::make_unique<menu_state>();
    state->host = &host;
    state->menu = menu;
    state->window_list = gobject_ptr<GMenu>::adopt(g_menu_new());
    state->model = make_model(host, state->menu, state->window_list.get());
    g_object_set_data_full(G_OBJECT(app), state_key, state.release(),
                           [](gpointer p) { delete static_cast<menu_state*>(p); });

    add_application_actions(app);
    g_signal_connect(app, "window-added", G_CALLBACK(on_window_added), nullptr);
    g_signal_connect(app, "window-removed", G_CALLBACK(on_window_removed), nullptr);
    // GTK takes the menu bar only from a running application; before that, it waits for start-up.
    if (g_application_get_is_registered(G_APPLICATION(app))) {
        install_model(app);
    } else {
        g_signal_connect(app, "startup", G_CALLBACK(on_startup), nullptr);
    }
    return {};
}

void attach_window_behaviours(gtk_host& host, view_entry& entry) {
    GtkWindow* window = entry.native_window;
    if (window == nullptr) return;
    GtkApplication* app = host.application();
    menu_state* state = app != nullptr ? state_of(app) : nullptr;
    if (state == nullptr) return;  // no menu installed: the window has neither bar nor shortcuts

    auto* data = new window_target{&host, window, entry.view, entry.window.label};
    g_object_set_data_full(G_OBJECT(window), target_key, data,
                           [](gpointer p) { delete static_cast<window_target*>(p); });
    add_window_actions(window, data);
    add_shortcuts(host, window, state->menu);
    if (GTK_IS_APPLICATION_WINDOW(window)) {
        gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
        g_signal_connect(window, "notify::fullscreened", G_CALLBACK(on_fullscreened), nullptr);
    }
}

void attach_application_shortcuts(gtk_host& host, GtkWindow* window) {
    GtkApplication* app = host.application();
    menu_state* state = app != nullptr ? state_of(app) : nullptr;
    if (state == nullptr) return;
    // The panel is no window of the application's, so it is given the application's actions.
    gtk_widget_insert_action_group(GTK_WIDGET(window), "app", G_ACTION_GROUP(app));
    add_application_shortcuts(host, window, state->menu);
}

}  // namespace ormel::host::gtk
