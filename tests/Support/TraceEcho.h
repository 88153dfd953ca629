#pragma once
// Test support: copies each line a child process appends to its trace file to
// the test's own error output as it comes, marked with the child's name, so a
// failing test shows what the application did beside its own messages and can
// be mended without running it again. Follows the file when a test removes it
// and the child starts a new one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <sys/stat.h>

class TraceEcho {
public:
    TraceEcho() = default;
    TraceEcho(const TraceEcho&) = delete;
    TraceEcho& operator=(const TraceEcho&) = delete;
    ~TraceEcho() { stop(); }

    void start(std::string path, std::string label)
    {
        stop();
        m_path = std::move(path);
        m_label = std::move(label);
        m_stopping = false;
        m_thread = std::thread([this] { follow(); });
    }

    // Echoes what is left in the file, then stops following it.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void follow()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            const bool last = m_stopping;
            lock.unlock();
            readNew();
            lock.lock();
            if (last)
                return;
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stopping; });
        }
    }

    void readNew()
    {
        struct stat info {};
        if (::stat(m_path.c_str(), &info) != 0)
            return;
        // A new file (the test removed the old one) or a shorter one: from its start.
        if (info.st_ino != m_inode || info.st_size < m_offset) {
            m_inode = info.st_ino;
            m_offset = 0;
            m_partial.clear();
        }
        if (info.st_size == m_offset)
            return;
        FILE* file = std::fopen(m_path.c_str(), "r");
        if (!file)
            return;
        if (std::fseek(file, long(m_offset), SEEK_SET) == 0) {
            char buffer[8192];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
                m_offset += off_t(n);
                m_partial.append(buffer, n);
            }
        }
        std::fclose(file);
        size_t begin = 0;
        for (size_t end; (end = m_partial.find('\n', begin)) != std::string::npos; begin = end + 1)
            std::fprintf(stderr, "[%s trace] %.*s\n", m_label.c_str(), int(end - begin), m_partial.data() + begin);
        m_partial.erase(0, begin);
        std::fflush(stderr);
    }

    std::string m_path;
    std::string m_label;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    ino_t m_inode = 0;
    off_t m_offset = 0;
    std::string m_partial;
};
