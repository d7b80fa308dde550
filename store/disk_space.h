#pragma once

// What a failed write of the store means for the person at the screen. The
// engine reports a full disk as an I/O error on the statement that needed a
// page, and every commit after it as a transaction "marked invalid": neither
// says that the disk is full, which is what the person can act on.

#include <string>

#include "store/database_error.h"

namespace mirvaly {

// Whether the file system holding the file `path` has no room left for the
// store to grow (less than a few pages free to this process), or `error`
// itself says the device is full.
bool storeDiskFull(const std::string& path, const DatabaseError& error);

// `error` as the person should read it: on a full disk, "Недостаточно места
// на диске ..." naming the store's file; otherwise `error` as it is.
DatabaseError explainStoreError(const std::string& path, const DatabaseError& error);

}  // namespace mirvaly
