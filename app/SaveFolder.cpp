#include "app/SaveFolder.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StateDir.h"

namespace racer {

int OpenSaveFolder(const Options& o, Logger& log, SaveFolder& out) {
    const std::string dir = o.stateDir.empty() ? DefaultStateDir() : o.stateDir;
    if (o.dumpState && o.setState.empty()) {
        // Only reading: a folder without saved state (a mistyped path) is said so and left as
        // it is, rather than made into an empty store that looks like "nothing stored".
        struct stat info {};
        if (dir.empty() || stat((dir + "/state.db").c_str(), &info) != 0) {
            std::fprintf(stderr, "racer: no saved state in %s\n", dir.c_str());
            return 0;
        }
        out.store = SqliteStore::Open(dir, log, SqliteStore::Access::ReadOnly);
        return -1;
    }

    std::string error;
    if (!dir.empty() && MakeStateFolder(dir, error)) {
        std::string reason;
        const FolderLock::Outcome lock = out.lock.Take(dir, reason);
        if (lock == FolderLock::Outcome::Busy) {
            // Before the log file: the game that holds the folder is writing it.
            std::fprintf(stderr, "racer: %s; close it first (--dump-state still reads it)\n", reason.c_str());
            return kExitFolderBusy;
        }
        log.OpenFile(dir + "/racer.log");
        // Nothing can be written there anyway (a read-only folder); the store will say so too.
        if (lock == FolderLock::Outcome::Unlockable) log.Info("saved state: cannot lock the folder (" + reason + ")");
    }
    out.store = SqliteStore::Open(dir, log);
    return -1;
}

}  // namespace racer
