#pragma once

// Whether a file is a program this system can run, judged by its first bytes:
// the self-update starts a download only when it is an executable of the
// same kind as the running program (ELF on Linux, PE on Windows; the same
// word size, byte order and machine).

#include <cstdint>
#include <string_view>

namespace mirvaly {

// How many bytes of a file's start the judgement needs at most: the ELF
// header lies in the first 20, the PE header where the DOS stub points,
// which linkers put within the first few hundred.
inline constexpr size_t kExecutableHeadSize = 4096;

struct ExecutableKind {
    enum class Format { None, Elf, Pe };
    Format format = Format::None;
    int wordBits = 0;        // 32 or 64
    bool bigEndian = false;  // ELF only; PE is little-endian
    uint16_t machine = 0;    // e_machine (ELF) or Machine (PE)

    bool operator==(const ExecutableKind&) const = default;
};

// The kind of the file whose first bytes are `head`: Format::None for
// anything that is not a program to run (text, a truncated header, an object
// file, a core dump, a DLL ...). A shared library passes as an ELF program:
// its header says what a position-independent executable's says.
ExecutableKind executableKind(std::string_view head);

// True when `candidate` is a program of the same kind as `own`, which must
// itself be one.
bool runsLike(std::string_view candidate, std::string_view own);

}  // namespace mirvaly
