#include "host/gtk/catalogue.h"

#include <libintl.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <mutex>

namespace ormel::host::gtk {
namespace {

std::once_flag opened;

// The folder of the running program's own file, with a trailing slash; empty where it cannot be read.
[[nodiscard]] std::string program_folder() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    const std::string_view file(path.data(), static_cast<std::size_t>(length));
    return std::string(file.substr(0, file.rfind('/') + 1));
}

}  // namespace

void open_catalogue(const char* folder) {
    std::call_once(opened, [folder] {
        std::setlocale(LC_MESSAGES, "");
        std::setlocale(LC_CTYPE, "");
        const std::string beside_program = program_folder() + ORMEL_LOCALE_FROM_PROGRAM;
        bindtextdomain(text_domain, folder != nullptr ? folder : beside_program.c_str());
        // The toolkit's labels and the pages take UTF-8, whatever the locale's own codeset.
        bind_textdomain_codeset(text_domain, "UTF-8");
    });
}

std::string translate(std::string_view source) {
    // gettext's translation of the empty text is the catalogue's header.
    if (source.empty()) return {};
    open_catalogue();
    const std::string text(source);
    return dgettext(text_domain, text.c_str());
}

}  // namespace ormel::host::gtk
