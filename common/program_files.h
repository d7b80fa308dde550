#pragma once

// The program's name and the files it keeps beside its executable.

#include <filesystem>
#include <string>

#include "common/user_prompts.h"  // kApplicationTitle

namespace mirvaly {

// The program's own file name: the self-update installs the new version
// under it.
#ifdef _WIN32
inline constexpr const char* kExecutableFileName = "Mirvaly.exe";
#else
inline constexpr const char* kExecutableFileName = "Mirvaly";
#endif
// The file the self-update downloads into; started from the program's folder,
// it recognises itself by this name and installs itself.
inline constexpr const char* kUpdateFileName = "new.exe";
// The local store.
inline constexpr const char* kStoreFileName = "OSL.gdb";

// The folder of a file, with its trailing separator ("./" for a bare name):
// where the program keeps its store and receives its update. Paths are bytes
// as the file system takes them.
inline std::string folderWithSeparator(const std::string& filePath) {
    std::string text = std::filesystem::path(filePath).parent_path().string();
    if (text.empty())
        text = ".";
    if (text.back() != std::filesystem::path::preferred_separator)
        text += std::filesystem::path::preferred_separator;
    return text;
}

}  // namespace mirvaly
