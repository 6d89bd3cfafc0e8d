#pragma once
// Opening the saved-state folder for a run: the folder, its lock, the log file and the store,
// in that order, so that every line about the store reaches the log file too.
#include <memory>

#include "app/Options.h"
#include "platform/store/FolderLock.h"
#include "platform/store/Store.h"

namespace racer {

class Logger;

/// Exit status of a run refused because another racer holds the folder's lock.
constexpr int kExitFolderBusy = 3;

struct SaveFolder {
    std::unique_ptr<Store> store;
    FolderLock lock;  ///< held for the whole run (not for a --dump-state that only reads)
};

/// Opens the folder the options name (the per-user folder by default). A run that only
/// lists (--dump-state alone) reads without the lock or the log file, creates and changes
/// nothing. Returns -1 to go on, or the exit status to stop with (after one line on standard
/// error): 0 for a listing of a folder without saved state, kExitFolderBusy when another
/// racer holds the folder.
int OpenSaveFolder(const Options& options, Logger& log, SaveFolder& out);

}  // namespace racer
