/*
 * Turns a rules text into a map and then scans source files line by line, collecting message
 * strings instead of stopping at the first wrong include. CheckLayers first calls ReadLayerRules,
 * which appends to the same fault list; if that list is not empty, the scan is skipped, since a
 * broken list would make its results meaningless. Otherwise each folder under platform/ is looked
 * up in the map and its C++ files are matched against one regular expression. An empty result
 * means that no fault was found.
 */
#pragma once
// Checks the include arrows between the platform's rooms against the one list of allowed
// arrows (platform/layers.txt): every `#include "platform/ROOM/..."` of a file under
// platform/OWN/ must name OWN or a room OWN lists, and no platform file includes game code
// (any other quoted "folder/..." include). Each fault is one line: file:line: what is wrong.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace racer::test {

// Permission is not transitive: if render lists scene and scene lists core, render must still list
// core itself before it may include it.
struct LayerRules {
    std::map<std::string, std::set<std::string>> allowed;  // room -> rooms it may include
};

/// Reads "room: other other ..." lines; '#' starts a comment. Faults go to `faults`.
inline LayerRules ReadLayerRules(const std::filesystem::path& file, std::vector<std::string>& faults) {
    LayerRules rules;
    std::ifstream in(file);
    if (!in) {
        faults.push_back(file.string() + ": cannot read the list of allowed includes");
        return rules;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The comment is cut off before anything else is parsed, so a colon or a room name after
        // '#' has no effect.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const auto colon = line.find(':');
        // Without a colon the head is empty, so reading a room name fails and the line is
        // reported. With "render: scene core" the head is "render".
        std::istringstream head(line.substr(0, colon == std::string::npos ? 0 : colon));
        std::string room;
        if (colon == std::string::npos || !(head >> room)) {
            faults.push_back(file.string() + ":" + std::to_string(number) + ": expected \"room: rooms it may include\"");
            continue;
        }
        // Indexing creates the entry even when nothing follows the colon, so "core:" makes core a
        // known room that may include no other. A second line for the same room adds to its set.
        std::set<std::string>& targets = rules.allowed[room];
        std::istringstream rest(line.substr(colon + 1));
        for (std::string target; rest >> target;) targets.insert(target);
    }
    // Targets are checked only after the whole text is read, so a room may name one that is
    // defined further down.
    for (const auto& [room, targets] : rules.allowed)
        for (const std::string& t : targets)
            if (!rules.allowed.contains(t))
                faults.push_back(file.string() + ": room " + room + " may include " + t + ", which is not a room of the list");
    return rules;
}

/// Every fault of the tree under `root` (which holds platform/ and platform/layers.txt).
inline std::vector<std::string> CheckLayers(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> faults;
    const LayerRules rules = ReadLayerRules(root / "platform" / "layers.txt", faults);
    if (!faults.empty()) return faults;
    // Group 1 is the first folder and group 2 the part after it: "platform/scene/Loader.h" gives
    // "platform" and "scene". Angle-bracket includes and quoted names without a slash do not match
    // and are passed over.
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"/]+)/([^"/]+)?[^"]*")");
    std::error_code error;
    for (const fs::directory_entry& roomDir : fs::directory_iterator(root / "platform", error)) {
        // Plain files directly under platform/, such as layers.txt, belong to no room.
        if (!roomDir.is_directory()) continue;
        const std::string room = roomDir.path().filename().string();
        const auto own = rules.allowed.find(room);
        // An unlisted folder gives one fault for the folder, and its files are not read.
        if (own == rules.allowed.end()) {
            faults.push_back(roomDir.path().string() + ": room " + room + " is not in platform/layers.txt");
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(roomDir.path(), error)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inl")) continue;
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, kInclude)) continue;
                const std::string where =
                    fs::relative(entry.path(), root).generic_string() + ":" + std::to_string(number) + ": ";
                if (m[1] != "platform") {
                    faults.push_back(where + "platform room " + room + " includes game code (\"" + m[1].str() + "/...\")");
                    continue;
                }
                const std::string target = m[2];
                // A room need not list itself. Any other target has to be in its own set.
                if (target == room || own->second.contains(target)) continue;
                faults.push_back(where + "room " + room + " must not include room " + target +
                                 " (platform/layers.txt allows: " +
                                 [&] {
                                     // Joins the allowed rooms with spaces in the set's sorted
                                     // order, so scene and core print as "core scene".
                                     std::string list;
                                     for (const std::string& t : own->second) list += (list.empty() ? "" : " ") + t;
                                     return list.empty() ? std::string("nothing") : list;
                                 }() +
                                 ")");
            }
        }
    }
    if (error) faults.push_back((root / "platform").string() + ": " + error.message());
    return faults;
}

}  // namespace racer::test
