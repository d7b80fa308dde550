/*
 * Lists the file names of running programs and counts how many of them are copies of this one. The
 * platform's list is chosen at compile time: /proc is walked on other systems, and a tool-help
 * snapshot is taken on Windows. Both return std::nullopt when their source cannot be opened.
 * countInstances takes one snapshot and passes each name through isSameProgram, which lowers both
 * names with toLower1251 before comparing.
 */
#include "common/process_list.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/text.h"

#ifdef _WIN32
#include <tlhelp32.h>
#include <windows.h>
#endif

namespace mirvaly {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// /proc/<pid>/cmdline holds the arguments separated by NUL bytes, so reading up to the first NUL
// gives argv[0], of which only the last path component is kept. An empty or unreadable file gives
// an empty name, which the caller drops.
std::string firstWordOfCommandLine(const fs::path& processDir) {
    std::ifstream in(processDir / "cmdline", std::ios::binary);
    std::string argv0;
    std::getline(in, argv0, '\0');
    return fs::path(argv0).filename().string();
}

class ProcProcessList : public ProcessList {
public:
    std::optional<std::vector<std::string>> executableNames() override {
        std::error_code ec;
        fs::directory_iterator it("/proc", ec);
        if (ec)
            return std::nullopt;
        std::vector<std::string> names;
        for (const auto& entry : it) {
            const std::string pid = entry.path().filename().string();
            // Only entries named by digits alone are processes; /proc also holds entries such as
            // "self" and "meminfo".
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code linkError;
            fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
            // Processes of other users hide their exe link; their command line
            // still names the program.
            std::string name =
                linkError ? firstWordOfCommandLine(entry.path()) : exe.filename().string();
            // A program file replaced while it runs shows as "name (deleted)".
            const std::string deleted = " (deleted)";
            // The strict > keeps a name that is nothing but the suffix from shrinking to empty;
            // "mirvaly (deleted)" becomes "mirvaly".
            if (name.size() > deleted.size() &&
                name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
                name.resize(name.size() - deleted.size());
            if (!name.empty())
                names.push_back(name);
        }
        return names;
    }
};
#else
class ToolHelpProcessList : public ProcessList {
public:
    std::optional<std::vector<std::string>> executableNames() override {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return std::nullopt;
        std::vector<std::string> names;
        PROCESSENTRY32 entry{};
        // dwSize must be set before Process32First is called, or the call fails and the list comes
        // back empty.
        entry.dwSize = sizeof(entry);
        for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry))
            names.emplace_back(entry.szExeFile);
        CloseHandle(snapshot);
        return names;
    }
};
#endif

}  // namespace

std::unique_ptr<ProcessList> systemProcessList() {
#ifdef _WIN32
    return std::make_unique<ToolHelpProcessList>();
#else
    return std::make_unique<ProcProcessList>();
#endif
}

// A '.' in ownName switches to a substring match, so "Mirvaly.exe" finds "old_mirvaly.exe".
// Without a '.' the name must end with ownName, so "Mirvaly" finds "mirvaly" but not
// "mirvaly-service".
bool isSameProgram(const std::string& processName, const std::string& ownName) {
    const std::string name = toLower1251(processName);
    const std::string wanted = toLower1251(ownName);
    if (wanted.find('.') != std::string::npos)
        return name.find(wanted) != std::string::npos;
    return name.size() >= wanted.size() &&
           name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0;
}

int countInstances(ProcessList& processes, const std::string& ownName) {
    auto names = processes.executableNames();
    // A failed snapshot gives 0, the same as a list with no copies in it.
    if (!names)
        return 0;
    int count = 0;
    for (const auto& name : *names)
        if (isSameProgram(name, ownName))
            ++count;
    return count;
}

}  // namespace mirvaly
