// The session's languages applied to the web engine: its spelling checker and the languages every
// page is told; and the program's own texts through its catalogue.
#include <vector>

#include "host/gtk/catalogue.h"
#include "host/gtk/gtk_host.h"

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

}  // namespace

void gtk_host::set_languages(const session_languages& languages) {
    WebKitWebContext* context = web_context();
    // The engine checks with Enchant and leaves out, without a word, every language the desktop
    // has no dictionary for; the others still check.
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    webkit_web_context_set_spell_checking_languages(context, c_strings(languages.dictionaries).data());
    // navigator.language(s) and Accept-Language, most wanted first.
    webkit_web_context_set_preferred_languages(context, c_strings(languages.tags).data());
}

std::string gtk_host::translate(std::string_view source) const { return gtk::translate(source); }

}  // namespace ormel::host::gtk
