/*
 * Runs submitted functions on a fixed set of threads that share one queue, which a mutex guards
 * together with the stop flag.
 */
#include "bzip2/worker_pool.h"

#include "winsys/worker_threads.h"

// The threads start at once and use the other members, which are declared before threads_ and so
// already exist.
worker_pool::worker_pool(unsigned threads, bool background) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, background] { run(background); });
}

worker_pool::~worker_pool() {
    {
        // Set under the lock, so that no thread misses it between testing its condition and going
        // to sleep.
        std::lock_guard const lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void worker_pool::submit(std::function<void()> work) {
    {
        std::lock_guard const lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void worker_pool::run(bool background) {
    if (background) kiv::lower_thread_priority();
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, so other threads can take work meanwhile. An exception that left
        // the work would end the process.
        work();
    }
}
