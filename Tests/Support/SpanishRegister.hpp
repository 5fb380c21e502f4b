#pragma once

#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace tarv::testing {

// The first word of `text` that speaks to the user as "usted" ("vuelva a
// intentarlo", "pulse", "su contraseña"…), or empty: the Spanish texts use
// "tú" throughout. Only words that cannot be read as a third person are
// listed ("abra" in "cuando abra el repositorio" speaks of another user).
inline std::string formalWordIn(std::string_view text) {
    static constexpr std::array<std::string_view, 16> formal{
        "vuelva a",  "inténtelo", "intente",    "pulse",   "usted",    "seleccione", "introduzca", "asegúrese",
        "compruebe", "escriba",   "elija",      "haga",    "ejecute",  "instale",    "configure",  "su contraseña",
    };
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto isLetter = [](unsigned char c) { return std::isalpha(c) != 0 || c >= 0x80; };
    for (const std::string_view word : formal) {
        for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            const bool starts = at == 0 || !isLetter(static_cast<unsigned char>(lower[at - 1]));
            const bool ends = end == lower.size() || !isLetter(static_cast<unsigned char>(lower[end]));
            if (starts && ends) return std::string(word);
        }
    }
    return {};
}

}  // namespace tarv::testing
