/*
 * Runs a program in a forked child through execvp, with no shell, and gathers its standard output
 * and standard error from two pipes. The child points stdin at /dev/null and stdout and stderr at
 * the pipes' write ends. The parent closes those ends, drains both read ends to end of file, then
 * waits for the exit code. A failure before the child starts returns exitCode -1 with nothing
 * read.
 */
#include "tests/support/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace mirvaly::test {
namespace {

// In the child: the pipes in place, the environment added, the program run.
[[noreturn]] void execute(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment, int out, int err) {
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0)
        dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (const std::string& entry : environment)
        putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only if exec failed; _exit skips the test binary's exit handlers and the stdio
    // buffers copied by fork, and the parent sees 127.
    _exit(127);
}

// Reads both pipes until both are closed, so that neither fills up while the
// other is waited on.
void drain(int out, int err, ProcessRun& run) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ProcessRun runProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
    ProcessRun run;
    int out[2], err[2];
    if (pipe(out) != 0)
        return run;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    const pid_t child = fork();
    if (child == 0)
        execute(program, args, environment, out[1], err[1]);
    // The parent's copies of the write ends must go, or read would never see end of file.
    close(out[1]);
    close(err[1]);
    if (child < 0) {
        close(out[0]);
        close(err[0]);
        return run;
    }
    // Draining before waitpid keeps a child with more output than a pipe holds from blocking
    // forever on write.
    drain(out[0], err[0], run);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace mirvaly::test
