#pragma once

// The program's name and the files it keeps beside its executable.

namespace mirvaly {

// Caption of the simple message boxes and the standard error box.
inline constexpr const char* kApplicationTitle = "Mirvaly";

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

}  // namespace mirvaly
