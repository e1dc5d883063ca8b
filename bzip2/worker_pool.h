// A fixed set of threads that run submitted work in the order submitted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class worker_pool {
public:
    // `threads` at least 1; with `background` they run below normal priority.
    worker_pool(unsigned threads, bool background);
    // Drops the work not yet begun and waits for the work under way.
    ~worker_pool();
    worker_pool(worker_pool const&) = delete;
    worker_pool& operator=(worker_pool const&) = delete;

    void submit(std::function<void()> work);

private:
    void run(bool background);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
