#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe handed to code that must not wait on it. Should the code open the pipe and wait
// for a writer, the watch opens it from the other end after a few seconds and closes it again
// (as often as the code opens it), so that the code and the test end, and the test can tell
// that it had to.
class PipeWatch
{
public:
    explicit PipeWatch(QString path)
        : m_path(std::move(path))
        , m_made(::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0)
    {
    }
    ~PipeWatch() { ::unlink(QFile::encodeName(m_path).constData()); }
    PipeWatch(const PipeWatch &) = delete;
    PipeWatch &operator=(const PipeWatch &) = delete;

    bool isMade() const { return m_made; }

    // Runs work; true when it returned before the watch had to open the pipe's other end.
    bool returnsByItself(const std::function<void()> &work)
    {
        bool done = false;
        bool rescued = false;
        std::thread watch([&] {
            std::unique_lock lock(m_mutex);
            if (m_finished.wait_for(lock, std::chrono::seconds(3), [&] { return done; }))
                return;
            // Opened without blocking, which fails until a reader has the pipe open.
            while (!done) {
                lock.unlock();
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                lock.lock();
                if (fd >= 0) {
                    ::close(fd);
                    rescued = true; // and again, for as long as the code keeps opening it
                }
                m_finished.wait_for(lock, std::chrono::milliseconds(50));
            }
        });
        work();
        {
            const std::lock_guard lock(m_mutex);
            done = true;
        }
        m_finished.notify_all();
        watch.join();
        return !rescued;
    }

private:
    QString m_path;
    bool m_made;
    std::mutex m_mutex;
    std::condition_variable m_finished;
};
