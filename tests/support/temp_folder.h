#pragma once

// Temporary folders for tests: a new empty folder under the system's
// temporary directory, removed with everything in it when the object goes.

#include <string>

namespace mirvaly::test {

// A new empty folder; the caller removes it.
std::string makeTempFolder(const std::string& prefix = "mirvaly-test-");

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "mirvaly-test-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // A path inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace mirvaly::test
