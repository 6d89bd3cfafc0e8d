#pragma once
// The command line's saved-state commands: --set-state and --dump-state.
#include <cstdio>
#include <vector>

#include "app/Options.h"

namespace racer {

class Logger;
class Store;

/// Writes each assignment (already checked by the parser); false, with one line on standard
/// error naming the key and the reason, if any of them was not stored.
bool ApplyStateAssignments(const std::vector<StateAssignment>& assignments, Store& store, Logger& log);
/// Prints every stored key as KEY=TYPE:VALUE, one per line, sorted by key (the --set-state form).
void DumpState(const Store& store, std::FILE* out);

}  // namespace racer
