#include "startup/JsonHelper.h"

namespace racer {

namespace json_key {

namespace {

// The characters of the regular-expression class \s in the classic locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::size_t SkipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    return i;
}

// Index just after `"handle"` and the optional whitespace, colon and whitespace that follow it
// at `at`; npos if the text there does not read so.
std::size_t MatchKeyAndColon(std::string_view text, std::string_view handle, std::size_t at) {
    if (text.size() - at < handle.size() + 2) return std::string_view::npos;
    if (text[at] != '"' || text.substr(at + 1, handle.size()) != handle || text[at + 1 + handle.size()] != '"')
        return std::string_view::npos;
    std::size_t i = SkipSpace(text, at + handle.size() + 2);
    if (i >= text.size() || text[i] != ':') return std::string_view::npos;
    return SkipSpace(text, i + 1);
}

// The pattern has one way to match from a given start (whitespace, colon and brackets are
// disjoint), so trying the starts in order finds the leftmost match, as a search does. Each
// attempt reads only the handle and the whitespace runs after the quote: runs that different
// starts read cannot overlap, since each begins after a quote or a colon.
template <typename Tail>
std::optional<Match> Find(std::string_view text, std::string_view handle, std::size_t from, Tail tail) {
    for (std::size_t at = text.find('"', from); at != std::string_view::npos; at = text.find('"', at + 1)) {
        const std::size_t afterColon = MatchKeyAndColon(text, handle, at);
        if (afterColon == std::string_view::npos) continue;
        const std::size_t end = tail(afterColon);
        if (end != std::string_view::npos) return Match{at, end};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Match> FindObjectKey(std::string_view text, std::string_view handle, std::size_t from) {
    return Find(text, handle, from, [&](std::size_t i) {
        return i < text.size() && text[i] == '{' ? i + 1 : std::string_view::npos;
    });
}

std::optional<Match> FindArrayKey(std::string_view text, std::string_view handle, std::size_t from) {
    return Find(text, handle, from, [&](std::size_t i) {
        if (i >= text.size() || text[i] != '[') return std::string_view::npos;
        i = SkipSpace(text, i + 1);
        return i < text.size() && text[i] == '{' ? i + 1 : std::string_view::npos;
    });
}

}  // namespace json_key

namespace {

// The object whose opening brace stands just before `start`: up to the closing brace that
// brings the count back to zero, or nothing if the text ends first.
std::optional<std::string_view> CutObject(std::string_view text, std::size_t start) {
    int depth = 1;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth == 0) return text.substr(start - 1, i + 2 - start);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> JsonHelper::GetJsonObject(std::string_view jsonString, std::string_view handle) {
    const auto match = json_key::FindObjectKey(jsonString, handle);
    if (!match) return std::nullopt;
    return CutObject(jsonString, match->end);
}

std::optional<std::vector<std::string_view>> JsonHelper::GetJsonObjects(std::string_view jsonString,
                                                                        std::string_view handle) {
    // Cutting each match's object on its own would read nested objects again and again (a
    // megabyte of `"Ads":{` nested is a hundred thousand objects). One pass counts braces for all
    // of them: the objects still open form a stack, each waiting for the count to drop below the
    // depth it opened at, and they close in reverse order of opening.
    struct Open {
        std::size_t result;  // index in the list
        long closesAt;       // the running count once its closing brace is read
    };
    std::vector<std::string_view> found;
    std::vector<Open> open;
    auto next = json_key::FindObjectKey(jsonString, handle);
    if (!next) return std::nullopt;
    long depth = 0;
    for (std::size_t i = next->end - 1; i < jsonString.size(); ++i) {
        const char c = jsonString[i];
        if (c == '{') {
            ++depth;
            if (next && i == next->end - 1) {
                open.push_back(Open{found.size(), depth - 1});
                found.push_back(jsonString.substr(i, 0));
                next = json_key::FindObjectKey(jsonString, handle, next->end);
            }
        } else if (c == '}') {
            --depth;
            if (!open.empty() && open.back().closesAt == depth) {
                std::string_view& text = found[open.back().result];
                const std::size_t begin = static_cast<std::size_t>(text.data() - jsonString.data());
                text = jsonString.substr(begin, i + 1 - begin);
                open.pop_back();
                if (open.empty() && !next) break;  // nothing more to cut: the rest is not read
            }
        }
    }
    if (!open.empty() || next) return std::nullopt;  // the text ended inside an object
    return found;
}

std::optional<std::vector<std::string_view>> JsonHelper::GetJsonObjectArray(std::string_view jsonString,
                                                                            std::string_view handle) {
    const auto match = json_key::FindArrayKey(jsonString, handle);
    if (!match) return std::nullopt;
    std::vector<std::string_view> elements;
    std::size_t start = match->end;
    for (;;) {
        const auto element = CutObject(jsonString, start);
        if (!element) return std::nullopt;
        elements.push_back(*element);
        std::size_t i = start + element->size() - 1;  // just after the element's closing brace
        while (i < jsonString.size() && jsonString[i] != '{' && jsonString[i] != ']') ++i;
        if (i >= jsonString.size()) return std::nullopt;  // the array never closes
        if (jsonString[i] == ']') return elements;
        start = i + 1;
    }
}

}  // namespace racer
