#pragma once

// Writing a whole file, as the export and the viewer's saving do, with the
// reason told in the program's language when it cannot be done.

#include <string>
#include <string_view>

namespace mirvaly {

struct FileWriteResult {
    bool written = false;
    std::string reason;  // why not, Windows-1251: "нет прав на запись", ...
};

// Writes `bytes` to `path` (bytes as the file system takes them), replacing a
// file of that name. When writing fails midway the part written may stay.
FileWriteResult writeWholeFile(const std::string& path, std::string_view bytes);

// The message for a file that could not be written, Windows-1251:
// "Не удалось записать файл PATH: REASON." with the path as text of the system.
std::string fileWriteFailureText(const std::string& path, const std::string& reason);

}  // namespace mirvaly
