/*
 * Writes a list of typed assignments into a store and prints a store's entries back as text, one
 * line each. Reports of failed writes go straight to standard error, while an unknown type is
 * reported through the log.
 */
#include "app/StateCommands.h"

#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/Store.h"

namespace racer {

bool ApplyStateAssignments(const std::vector<StateAssignment>& assignments, Store& store, Logger& log) {
    // One failed write does not stop the loop: the later assignments are still tried, and the
    // result is false at the end.
    bool allStored = true;
    for (const StateAssignment& a : assignments) {
        bool stored = false;
        if (a.type == "int") stored = store.SetInt(a.key, static_cast<std::int32_t>(std::strtol(a.value.c_str(), nullptr, 10)));
        else if (a.type == "float") stored = store.SetFloat(a.key, std::strtof(a.value.c_str(), nullptr));
        else if (a.type == "string") stored = store.SetString(a.key, a.value);
        else {
            log.Info("racer: --set-state " + a.key + ": unknown type " + a.type);
            // Stops at once, but the assignments before this one have already been handed to the
            // store.
            return false;
        }
        // On the terminal whatever the log does: the caller asked for exactly this.
        if (!stored) {
            std::fprintf(stderr, "racer: --set-state %s: not stored (%s)\n", a.key.c_str(),
                         store.LastWriteFailure().c_str());
            allStored = false;
        }
    }
    return allStored;
}

void DumpState(const Store& store, std::FILE* out) {
    for (const StoreEntry& e : store.Entries()) {
        if (const auto* i = std::get_if<std::int32_t>(&e.value)) {
            std::fprintf(out, "%s=int:%d\n", e.key.c_str(), *i);
        } else if (const auto* f = std::get_if<float>(&e.value)) {
            // Nine significant digits are enough to tell any two floats apart: 0.1f prints as
            // 0.100000001.
            std::fprintf(out, "%s=float:%.9g\n", e.key.c_str(), static_cast<double>(*f));
        } else {
            std::string s = std::get<std::string>(e.value);
            // One line per key: a newline inside a stored string is shown escaped.
            std::string shown;
            for (char c : s) {
                // The backslash is escaped too, so a stored newline (\n) differs from a stored
                // backslash followed by n (\\n).
                if (c == '\n') shown += "\\n";
                else if (c == '\\') shown += "\\\\";
                else shown += c;
            }
            std::fprintf(out, "%s=string:%s\n", e.key.c_str(), shown.c_str());
        }
    }
}

}  // namespace racer
