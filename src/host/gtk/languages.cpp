// The session's languages applied to the web engine: its spelling checker and the languages every
// page is told; and the program's own texts through its catalogue.
#include <vector>

#include "host/gtk/catalogue.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

namespace ormel::host::gtk {
namespace {

// The engine takes NULL-terminated lists of C strings.
[[nodiscard]] std::vector<const char*> c_strings(const std::vector<std::string>& texts) {
    std::vector<const char*> list;
    list.reserve(texts.size() + 1);
    for (const std::string& text : texts) list.push_back(text.c_str());
    list.push_back(nullptr);
    return list;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    guarded([data] {
        auto& entry = *static_cast<view_entry*>(data);
        g_signal_handlers_disconnect_by_func(entry.view, reinterpret_cast<gpointer>(&on_load_changed), data);
        entry.host->start_spell_checking();
    });
}

}  // namespace

void gtk_host::set_languages(const session_languages& languages) {
    // navigator.language(s) and Accept-Language, most wanted first, from the first request on.
    webkit_web_context_set_preferred_languages(web_context(), c_strings(languages.tags).data());
    m_spelling_dictionaries = languages.dictionaries;
}

void gtk_host::start_spell_checking() {
    if (!m_spelling_dictionaries) return;
    WebKitWebContext* context = web_context();
    // The engine checks with Enchant and leaves out, without a word, every language the desktop
    // has no dictionary for; the others still check.
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    webkit_web_context_set_spell_checking_languages(context, c_strings(*m_spelling_dictionaries).data());
    m_spelling_dictionaries.reset();
}

void attach_spell_checking(view_entry& entry) {
    // The engine loads the dictionaries on the main thread as it is given them, which takes tens
    // of milliseconds (French more): they come once the first page has finished loading, well
    // before anything is typed, rather than before that page is even asked for.
    g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

std::string gtk_host::translate(std::string_view source) const { return gtk::translate(source); }

}  // namespace ormel::host::gtk
