#pragma once

// Running one of the program's tools, or a reader such as pdftotext, as a
// separate process from a test: no shell between, so arguments need no
// quoting, and standard output and standard error come back apart, as bytes.

#include <string>
#include <vector>

namespace mirvaly::test {

struct ProcessRun {
    int exitCode = -1;  // -1: it could not be started or did not exit on its own
    std::string out;    // standard output
    std::string err;    // standard error

    // Both, standard output first, for messages of failed checks.
    std::string output() const { return out + err; }
};

// Runs `program` (a path, or a name looked up in PATH) with `args`, standard
// input empty, and waits for it. `environment` entries ("NAME=value") are
// set for it on top of the test's own environment.
ProcessRun runProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});

}  // namespace mirvaly::test
