#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs `measure` in a forked child, so that its peak memory and its CPU time
// are its own, and hands back the plain struct it filled through a pipe.
// False when the child could not be started or did not report.
template <class Measured>
bool measuredInChild(const std::function<Measured()> &measure, Measured &out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const Measured measured = measure();
        const ssize_t written = write(fds[1], &measured, sizeof measured);
        _exit(written == ssize_t(sizeof measured) ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t got = read(fds[0], &out, sizeof out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == ssize_t(sizeof out);
}
