/*
 * Classifies the first bytes of a file as an ELF or PE program by reading fields at fixed header
 * offsets. executableKind dispatches on the leading magic bytes. elfKind and peKind return the
 * default kind (Format::None) at the first check that fails. runsLike compares two classifications
 * field by field.
 */
#include "sync/executable_header.h"

namespace mirvaly {
namespace {

using Format = ExecutableKind::Format;

// The caller must keep at + size within `bytes`. For bytes 0x34 0x12, little-endian reads 0x1234
// and big-endian reads 0x3412.
uint32_t readNumber(std::string_view bytes, size_t at, size_t size, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        const size_t index = bigEndian ? at + i : at + size - 1 - i;
        value = value << 8 | static_cast<unsigned char>(bytes[index]);
    }
    return value;
}

// e_ident, e_type and e_machine: the first 20 bytes.
ExecutableKind elfKind(std::string_view head) {
    constexpr uint16_t kExecutable = 2, kSharedObject = 3;
    if (head.size() < 20)
        return {};
    // The ELF class byte (1 for 32-bit, 2 for 64-bit) and data byte (1 for little-endian, 2 for
    // big-endian); any other value rejects the file.
    const char wordClass = head[4], byteOrder = head[5];
    if ((wordClass != 1 && wordClass != 2) || (byteOrder != 1 && byteOrder != 2))
        return {};
    const bool big = byteOrder == 2;
    const uint32_t type = readNumber(head, 16, 2, big);
    if (type != kExecutable && type != kSharedObject)
        return {};
    return {Format::Elf, wordClass == 1 ? 32 : 64, big,
            static_cast<uint16_t>(readNumber(head, 18, 2, big))};
}

// The DOS stub points at the "PE\0\0" signature; the file header follows it
// (Machine, ..., Characteristics) and then the optional header's magic.
ExecutableKind peKind(std::string_view head) {
    constexpr uint32_t kImage = 0x0002, kDll = 0x2000;
    constexpr uint32_t kPe32 = 0x10b, kPe32Plus = 0x20b;
    if (head.size() < 0x40)
        return {};
    const size_t pe = readNumber(head, 0x3C, 4, false);
    // pe is checked against the size before subtracting, so the check cannot wrap. At least 26
    // bytes must follow pe, enough to read the magic at pe + 24. For example, a 4096-byte head
    // with pe = 0x80 leaves 3968 bytes.
    if (pe > head.size() || head.size() - pe < 26 ||
        head.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return {};
    const uint32_t characteristics = readNumber(head, pe + 22, 2, false);
    const uint32_t magic = readNumber(head, pe + 24, 2, false);
    // The image flag must be set and the DLL flag clear, so object files and DLLs fall out.
    if (!(characteristics & kImage) || (characteristics & kDll) ||
        (magic != kPe32 && magic != kPe32Plus))
        return {};
    return {Format::Pe, magic == kPe32 ? 32 : 64, false,
            static_cast<uint16_t>(readNumber(head, pe + 4, 2, false))};
}

}  // namespace

ExecutableKind executableKind(std::string_view head) {
    // The literal is split because 'E' is a hex digit and "\x7FELF" would read as a different
    // escape. A head shorter than 4 bytes gives a shorter view and fails the comparison.
    if (head.substr(0, 4) ==
        "\x7F"
        "ELF")
        return elfKind(head);
    if (head.substr(0, 2) == "MZ")
        return peKind(head);
    return {};
}

bool runsLike(std::string_view candidate, std::string_view own) {
    const ExecutableKind ownKind = executableKind(own);
    // Checking `own` first keeps two unrecognised files from comparing equal as None.
    return ownKind.format != Format::None && executableKind(candidate) == ownKind;
}

}  // namespace mirvaly
