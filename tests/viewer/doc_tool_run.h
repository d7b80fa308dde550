#pragma once

// mirvaly-doc run as a separate process (MIRVALY_DOC_TOOL): its exit status,
// standard output and standard error, all as bytes.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mirvaly::test {

struct DocRun {
    int exitCode = -1;
    std::string out;  // standard output, bytes
    std::string err;  // standard error, bytes
};

inline std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the tool with `args`; its standard error goes through `errFile`.
inline DocRun runDocTool(const std::vector<std::string>& args, const std::string& errFile) {
    std::string command = MIRVALY_DOC_TOOL;
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " 2>" + shellQuoted(errFile);
    DocRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile, std::ios::binary);
    std::stringstream text;
    text << err.rdbuf();
    r.err = text.str();
    return r;
}

}  // namespace mirvaly::test
