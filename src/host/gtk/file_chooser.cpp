// File inputs: the desktop's file dialog, modal over the window.
#include <memory>
#include <string>
#include <vector>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {
namespace {

struct g_free_deleter {
    void operator()(gchar* text) const { g_free(text); }
};

// Lives while the dialog is shown; the page's request is answered exactly once, when it closes.
struct open_chooser {
    gobject_ptr<WebKitFileChooserRequest> request;
    gobject_ptr<GtkFileChooserNative> dialog;
};

[[nodiscard]] std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    auto files = gobject_ptr<GListModel>::adopt(gtk_file_chooser_get_files(chooser));
    if (!files) return paths;
    const guint count = g_list_model_get_n_items(files.get());
    for (guint i = 0; i < count; ++i) {
        auto file = gobject_ptr<GFile>::adopt(static_cast<GFile*>(g_list_model_get_item(files.get(), i)));
        // A file with no local path (a remote location) cannot be handed to the page.
        const std::unique_ptr<gchar, g_free_deleter> path(file ? g_file_get_path(file.get()) : nullptr);
        if (path) paths.emplace_back(path.get());
    }
    return paths;
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
    guarded([&] {
        const std::unique_ptr<open_chooser> state(static_cast<open_chooser*>(data));
        g_signal_handlers_disconnect_by_data(dialog, data);
        WebKitFileChooserRequest* request = state->request.get();
        const std::vector<std::string> paths =
            response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog)) : std::vector<std::string>{};
        if (paths.empty()) {
            webkit_file_chooser_request_cancel(request);
            return;
        }
        std::vector<const gchar*> list;
        list.reserve(paths.size() + 1);
        for (const auto& path : paths) list.push_back(path.c_str());
        list.push_back(nullptr);
        webkit_file_chooser_request_select_files(request, list.data());
    });
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    // A failure here lets the engine show its own dialog.
    return guarded(FALSE, [&]() -> gboolean {
        GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
        GtkWindow* parent = root != nullptr && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
        auto dialog = gobject_ptr<GtkFileChooserNative>::adopt(
            gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
        // Modal: the window waits until the dialog is closed. The input's accept filter is left
        // out on purpose, so every file can be chosen.
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog.get()),
                                             webkit_file_chooser_request_get_select_multiple(request));
        auto* state = new open_chooser{gobject_ptr<WebKitFileChooserRequest>::ref(request), dialog};
        g_signal_connect(dialog.get(), "response", G_CALLBACK(on_response), state);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog.get()));
        return TRUE;
    });
}

}  // namespace

void attach_file_chooser(view_entry& entry) {
    g_signal_connect(entry.view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), &entry);
}

}  // namespace ormel::host::gtk
