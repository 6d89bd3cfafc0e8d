/*
 * Parses one JSON object and copies its known string keys into a record, using a table that pairs
 * each key with a member.
 */
#include "startup/RemoteInfo.h"

#include <nlohmann/json.hpp>

namespace racer {

bool ReadRemoteInfo(std::string_view objectText, RemoteInfo& info, std::string& error) {
    // No exceptions: a bad document is outside input, and a failed parse gives a discarded value.
    const nlohmann::json object = nlohmann::json::parse(objectText.begin(), objectText.end(), nullptr, false);
    if (object.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!object.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // Filled separately and moved into `info` only at the end, so a wrong type in a late key
    // cannot leave the caller's record half changed.
    RemoteInfo read;
    // A new member of RemoteInfo is read only if it also gets a row here.
    const std::pair<const char*, std::optional<std::string> RemoteInfo::*> fields[] = {
        {"Imagen", &RemoteInfo::Imagen},
        {"URL", &RemoteInfo::URL},
        {"google_id", &RemoteInfo::google_id},
        {"google_inter_1", &RemoteInfo::google_inter_1},
        {"google_inter_2", &RemoteInfo::google_inter_2},
        {"facebook_id", &RemoteInfo::facebook_id},
        {"facebook_inter_1", &RemoteInfo::facebook_inter_1},
        {"facebook_inter_2", &RemoteInfo::facebook_inter_2},
    };
    for (const auto& [key, field] : fields) {
        const auto it = object.find(key);
        if (it == object.end()) continue;
        // A null counts as present, so "URL": null fails the whole object instead of passing as
        // left out.
        if (!it->is_string()) {
            error = std::string("\"") + key + "\" is not a string";
            return false;
        }
        read.*field = it->get<std::string>();
    }
    info = std::move(read);
    return true;
}

}  // namespace racer
