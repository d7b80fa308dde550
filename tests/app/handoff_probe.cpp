// A small real program for the hand-off test: it stands in for the
// downloaded version and, when started, writes the file it runs from and its
// working folder into "started.txt" in that folder.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main() {
    char exe[4096] = {};
    char cwd[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) < 0 || !getcwd(cwd, sizeof cwd))
        return 1;
    {
        std::ofstream out("started.txt.part");
        out << exe << "\n" << cwd << "\n";
    }
    // Whole or not at all, for the test that waits for it.
    return std::rename("started.txt.part", "started.txt") == 0 ? 0 : 1;
}
