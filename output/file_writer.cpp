/*
 * Writes a whole file with the C stdio calls and turns the errno of a failed step into a short
 * Windows-1251 reason. fileWriteFailureText then puts that reason and the path into the message
 * shown.
 */
#include "output/file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/codec.h"

namespace mirvaly {
namespace {

// The reasons people meet, in their language; anything else as the system
// words it.
std::string reasonOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return cp("нет прав на запись");
        case ENOENT:
        case ENOTDIR:
            return cp("нет такой папки");
        case EISDIR:
            return cp("под этим именем уже есть папка");
        case ENOSPC:
            return cp("на диске нет места");
        case EROFS:
            return cp("диск только для чтения");
        case ENAMETOOLONG:
            return cp("слишком длинное имя");
        case EINVAL:
            return cp("недопустимое имя файла");
        // errno 0 reaches here when a stdio call failed without setting it, so a general reason
        // still comes out.
        case 0:
            return cp("ошибка записи");
        default:
            return systemTextToCp1251(std::strerror(error));
    }
}

FileWriteResult failed(int error) {
    return {false, reasonOf(error)};
}

}  // namespace

FileWriteResult writeWholeFile(const std::string& path, std::string_view bytes) {
    // errno is cleared before each stdio call, so the value read after the call belongs to that
    // call and not to an earlier one.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return failed(errno);
    errno = 0;
    const bool complete = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved before fclose, which may set errno again; a short fwrite is reported with its own
    // reason even when closing fails too.
    int error = errno;
    // Closing flushes what the library still holds, which is where a full
    // disk shows.
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!complete)
        return failed(error);
    if (!closed)
        return failed(errno);
    return {true, {}};
}

std::string fileWriteFailureText(const std::string& path, const std::string& reason) {
    return cp("Не удалось записать файл ") + systemTextToCp1251(path) + ": " + reason + ".";
}

}  // namespace mirvaly
