#include "recovery/own_page.h"

#include <array>

#include "recovery/own_page_template.h"
#include "support/placeholders.h"

namespace ormel::recovery {
namespace {

// The words of one page; the program's own messages are French.
struct page_words {
    std::string_view title;
    std::string_view message;
    std::string_view button;
    std::string_view note;
};

constexpr std::string_view retry = "Réessayer";
constexpr std::string_view retries_by_itself =
    "Un nouvel essai a lieu de lui-même dès que le réseau revient, et régulièrement d'ici là.";

struct failure_row {
    load_failure cause;
    std::string_view log_text;
    page_words words;
};

constexpr std::array<failure_row, 4> failures{{
    {load_failure::no_network,
     "no network",
     {"Pas de connexion au réseau", "Cet ordinateur n'est relié à aucun réseau.", retry, retries_by_itself}},
    {load_failure::host_not_found,
     "the server cannot be found",
     {"Serveur introuvable", "Le nom du serveur ne correspond à aucune adresse connue.", retry, retries_by_itself}},
    {load_failure::no_answer,
     "the server does not answer",
     {"Le serveur ne répond pas", "Le serveur n'a pas accepté la connexion.", retry, retries_by_itself}},
    // No way past it: the page is never shown over a connection whose server is not the one named.
    {load_failure::certificate,
     "a certificate problem",
     {"Problème de certificat",
      "Le certificat du serveur n'est pas valide : la connexion n'est pas sûre, la page n'est donc pas "
      "chargée.",
      retry, "Si le problème persiste, contactez le support d'Ormel Coaching."}},
}};

constexpr page_words stopped_words{
    "La page a cessé de fonctionner",
    "La page s'est arrêtée plusieurs fois de suite ; elle n'est plus rechargée automatiquement.",
    "Recharger",
    "",
};

[[nodiscard]] const failure_row& row_of(load_failure cause) {
    for (const auto& row : failures) {
        if (row.cause == cause) return row;
    }
    return failures.front();
}

[[nodiscard]] std::string fill(const page_words& words, std::string_view address) {
    struct slot {
        std::string_view name;
        std::string value;
    };
    const std::array<slot, 5> slots{{
        {"__OWN_PAGE_title__", escape_html(words.title)},
        {"__OWN_PAGE_message__", escape_html(words.message)},
        {"__OWN_PAGE_address__", escape_html(address)},
        {"__OWN_PAGE_button__", escape_html(words.button)},
        {"__OWN_PAGE_note__", escape_html(words.note)},
    }};
    std::string page(pages::own_page);
    for (const auto& s : slots) page = support::fill_placeholder(page, s.name, s.value);
    return page;
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string stopped_page(std::string_view address) { return fill(stopped_words, address); }

std::string offline_page(load_failure cause, std::string_view address) { return fill(row_of(cause).words, address); }

std::string_view cause_text(load_failure cause) { return row_of(cause).log_text; }

}  // namespace ormel::recovery
