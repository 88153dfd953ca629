#pragma once
// A thread of its own for one loop that blocks in system calls (a socket's
// reads and writes, a file's) and so cannot wait on an event loop. The loop
// is told to end by its owner (a flag, a shut-down socket); join() and the
// destructor wait for it. A move takes the thread along; never reassigned.
#include <functional>
#include <thread>

class BlockingWorker {
public:
    BlockingWorker() = default;
    explicit BlockingWorker(std::function<void()> loop) { start(std::move(loop)); }
    ~BlockingWorker() { join(); }
    BlockingWorker(BlockingWorker&&) = default;
    BlockingWorker& operator=(BlockingWorker&&) = delete;
    BlockingWorker(const BlockingWorker&) = delete;
    BlockingWorker& operator=(const BlockingWorker&) = delete;

    // Runs `loop` on the worker's thread; a worker already started is left as it is.
    void start(std::function<void()> loop);
    bool isStarted() const { return m_thread.joinable(); }
    void join();

private:
    std::thread m_thread;
};
