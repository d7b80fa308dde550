#include "store/disk_space.h"

#ifndef _WIN32
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>

#include "common/codec.h"

namespace mirvaly {
namespace {

// A few pages of the largest size: less than this and the next one may not fit.
constexpr uint64_t kRoomNeeded = 256 * 1024;

bool fileSystemFull(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;  // the engine's "disk full" text is recognised instead
#else
    const std::string folder = std::filesystem::path(path).parent_path().string();
    struct statvfs fs {};
    if (statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0)
        return false;
    // The superuser may fill the blocks the file system keeps in reserve.
    const uint64_t blocks = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return blocks * fs.f_frsize < kRoomNeeded;
#endif
}

}  // namespace

bool storeDiskFull(const std::string& path, const DatabaseError& error) {
    return std::string(error.what()).find("No space left on device") != std::string::npos ||
           fileSystemFull(path);
}

DatabaseError explainStoreError(const std::string& path, const DatabaseError& error) {
    if (!storeDiskFull(path, error))
        return error;
    return DatabaseError(cp("Недостаточно места на диске для базы данных ") +
                             systemTextToCp1251(path) +
                             cp(". Последние изменения не сохранены: освободите место на диске и "
                                "повторите."),
                         error.sqlCode());
}

}  // namespace mirvaly
