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

gboolean start_when_idle(gpointer host) {
    guarded([host] { static_cast<gtk_host*>(host)->start_spell_checking(); });
    return G_SOURCE_REMOVE;
}

// The first frame drawn once the page has loaded: from then on nothing of the start waits.
void on_after_paint(GdkFrameClock* clock, gpointer data) {
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&on_after_paint), data);
    g_idle_add_full(G_PRIORITY_LOW, &start_when_idle, data, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    guarded([view, data] {
        auto& entry = *static_cast<view_entry*>(data);
        g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_load_changed), data);
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view))) {
            g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), entry.host);
        } else {
            entry.host->start_spell_checking();
        }
    });
}

}  // namespace

void gtk_host::set_languages(const session_languages& languages) {
    m_page_languages = languages.tags;
    m_spelling_dictionaries = languages.dictionaries;
    // The context is made when the first scheme or view needs it, and is told then: made here,
    // at the very start, its cost came before everything else.
    if (m_context) tell_page_languages();
}

void gtk_host::tell_page_languages() {
    // navigator.language(s) and Accept-Language, most wanted first, from the first request on.
    if (m_page_languages)
        webkit_web_context_set_preferred_languages(m_context.get(), c_strings(*m_page_languages).data());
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
    // of milliseconds (French more): they come once the first page has loaded and been drawn,
    // when the loop is idle, well before anything is typed; given earlier, they held back the
    // first page, and given at its load, its first paint.
    g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
}

std::string gtk_host::translate(std::string_view source) const { return gtk::translate(source); }

}  // namespace ormel::host::gtk
