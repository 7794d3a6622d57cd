/*
 * Runs work in a forked child that sends its result back through a pipe; the parent reads the pipe
 * to its end, then waits for the child to learn its exit code.
 */
#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

ChildEnd runInChild(const std::function<QByteArray()> &work)
{
    int channel[2];
    // A pipe that cannot be made gives the default end: exit code -1 and nothing sent.
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    // In the child, fork returned 0; it sends the result in one write, and exit code 1 marks a
    // write that fell short.
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray sent = work();
        const bool written = ::write(channel[1], sent.constData(), size_t(sent.size())) == sent.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    ChildEnd end;
    char buffer[4096];
    // The parent closed its write end, so read returns 0 once the child exits; a failed fork reads
    // nothing.
    for (ssize_t count = 0; child > 0 && (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        end.sent.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        end.exitCode = WEXITSTATUS(status);
    return end;
}
