/*
 * Reads an address's scheme and makes outside text fit for the log. LoggableUrl strips an address
 * and passes the result through PrintableText, so both keep one length limit and one character
 * rule.
 */
#include "platform/net/NetText.h"

namespace racer::net {

namespace {
constexpr std::size_t kLongestLogged = 200;
}

std::string SchemeOf(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // Digits, '+', '-' and '.' count except in first place: "h2:x" gives "h2", but "2h:x"
        // gives no scheme.
        if (!letter && !(i > 0 && other)) return {};
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

std::string LoggableUrl(std::string_view address) {
    std::string_view rest = address;
    std::string out;
    const auto sep = rest.find("://");
    if (sep != std::string_view::npos) {
        out.append(rest.substr(0, sep + 3));
        rest.remove_prefix(sep + 3);
        // user:password@ in the authority is dropped.
        const auto authorityEnd = rest.find_first_of("/?#");
        const auto at = rest.substr(0, authorityEnd).rfind('@');
        if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    }
    const auto cut = rest.find_first_of("?#");
    const bool cutSomething = cut != std::string_view::npos;
    out.append(rest.substr(0, cut));
    out = PrintableText(out);
    // Longer than the limit means PrintableText has already added its own "...".
    if (cutSomething && out.size() <= kLongestLogged) out += "?...";
    return out;
}

std::string PrintableText(std::string_view text) {
    std::string out(text.substr(0, kLongestLogged));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    if (text.size() > kLongestLogged) out += "...";
    return out;
}

}  // namespace racer::net
