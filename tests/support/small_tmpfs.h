#pragma once

// A small file system of its own for a test that fills the disk: a tmpfs of
// `size` mounted on a fresh temporary folder, unmounted and removed when the
// object goes. Mounting needs the superuser; where it is refused, mounted()
// is false and why() says so, for the test to skip with that message.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace mirvaly::test {

class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::string& size) : m_path(makeTempFolder("mirvaly-full-")) {
        const std::string options = "size=" + size + ",mode=0777";
        if (mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_mounted = true;
        else
            m_why = "cannot mount a " + size + " tmpfs here (" + std::strerror(errno) +
                    "); the full disk is not tried";
    }
    ~SmallTmpfs() {
        if (m_mounted)
            umount2(m_path.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace mirvaly::test
