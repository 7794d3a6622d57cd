#pragma once

#include <QByteArray>

#include <functional>

// How a child process ended: its exit code (-1 when it did not exit normally) and what it sent.
struct ChildEnd {
    int exitCode = -1;
    QByteArray sent;
};

// Runs work in a forked child process and waits for it. The child sends what work returns and
// exits with 0; work may end the child earlier itself with _exit, as a kill would, sending nothing.
// Nothing the child does reaches this process's memory: only the files it changed remain.
ChildEnd runInChild(const std::function<QByteArray()> &work);
