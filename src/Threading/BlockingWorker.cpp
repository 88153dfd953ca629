/*
 * Keeps one std::thread, checked with joinable() because assigning over a running one terminates
 * the program.
 */
#include "Threading/BlockingWorker.h"

void BlockingWorker::start(std::function<void()> loop)
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread(std::move(loop));
}

void BlockingWorker::join()
{
    if (m_thread.joinable())
        m_thread.join();
}
