// libFuzzer target for the JSON fragment extractor: any bytes, searched for the handles the
// start-up scene uses and for one the input chooses. Every result must be a balanced object
// lying inside the input, and on short inputs the key matcher must agree with std::regex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include "startup/JsonHelper.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckObject(std::string_view text, std::string_view object) {
    Require(object.data() >= text.data() && object.data() + object.size() <= text.data() + text.size());
    Require(object.size() >= 2 && object.front() == '{' && object.back() == '}');
    long depth = 0;
    for (std::size_t i = 0; i < object.size(); ++i) {
        if (object[i] == '{') ++depth;
        else if (object[i] == '}') --depth;
        Require(depth > 0 || i + 1 == object.size());
    }
    Require(depth == 0);
}

template <typename FindFn>
void CompareWithRegex(const std::string& text, const std::string& handle, FindFn find, const std::regex& re) {
    std::size_t from = 0;
    auto own = find(text, handle, from);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        Require(own && own->begin == static_cast<std::size_t>(it->position()) &&
                own->end == static_cast<std::size_t>(it->position() + it->length()));
        own = find(text, handle, own->end);
    }
    Require(!own);
}

void Exercise(std::string_view text, std::string_view handle) {
    if (const auto object = racer::JsonHelper::GetJsonObject(text, handle)) CheckObject(text, *object);
    if (const auto objects = racer::JsonHelper::GetJsonObjects(text, handle)) {
        Require(!objects->empty());
        for (std::string_view o : *objects) CheckObject(text, o);
        const auto first = racer::JsonHelper::GetJsonObject(text, handle);
        Require(first && first->data() == objects->front().data() && first->size() == objects->front().size());
    }
    if (const auto elements = racer::JsonHelper::GetJsonObjectArray(text, handle)) {
        Require(!elements->empty());
        for (std::size_t i = 0; i < elements->size(); ++i) {
            CheckObject(text, (*elements)[i]);
            if (i > 0) Require((*elements)[i].data() > (*elements)[i - 1].data() + (*elements)[i - 1].size() - 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Exercise(text, "Ads");
    Exercise(text, "AdGroup");
    // A handle of letters the input picks from its first byte, so other keys get searched too.
    std::string own;
    if (size > 0) {
        const std::size_t length = data[0] % 4;
        for (std::size_t i = 1; i <= length && i < size; ++i)
            own += static_cast<char>('a' + data[i] % 26);
        Exercise(text, own);
    }
    // The library's matcher recurses once per character: only short inputs go to it.
    if (size <= 256) {
        const std::string copy(text);
        static const std::regex adsObject("\"Ads\"\\s*:\\s*\\{"), adsArray("\"Ads\"\\s*:\\s*\\[\\s*\\{");
        static const std::regex groupObject("\"AdGroup\"\\s*:\\s*\\{"), groupArray("\"AdGroup\"\\s*:\\s*\\[\\s*\\{");
        CompareWithRegex(copy, "Ads", racer::json_key::FindObjectKey, adsObject);
        CompareWithRegex(copy, "Ads", racer::json_key::FindArrayKey, adsArray);
        CompareWithRegex(copy, "AdGroup", racer::json_key::FindObjectKey, groupObject);
        CompareWithRegex(copy, "AdGroup", racer::json_key::FindArrayKey, groupArray);
        CompareWithRegex(copy, own, racer::json_key::FindObjectKey, std::regex("\"" + own + "\"\\s*:\\s*\\{"));
    }
    return 0;
}
