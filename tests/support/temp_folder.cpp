/*
 * Makes uniquely named folders under the system temporary directory and removes them with their
 * whole contents, ignoring any failure to remove.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace mirvaly::test {

std::string makeTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp rewrites the six X characters in place, so on success pattern holds the new folder's
    // path.
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return pattern;
}

TempFolder::TempFolder(const std::string& prefix) : m_path(makeTempFolder(prefix)) {}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace mirvaly::test
