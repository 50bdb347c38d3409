#pragma once
// Runs a piece of the toolkit in a forked child, for state that a process
// sets only once (the log file's truncation, the redirected standard streams)
// and that would otherwise swallow the test program's own output.

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace gametest {

// Returns the child's exit status: 0 when body returned normally, 128 plus
// the signal number when it died from one.
template <typename Body>
int inChild(Body body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace gametest
