// Work spread over the machine's cores: the images of --identify, the records of one image
// when there are fewer images than cores, and the lines of a large database file.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace base {

// The number of threads a --threads value asks for: itself, or one per core for 0.
inline unsigned thread_count(unsigned threads) {
    return threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(0) .. work(count - 1), spread over `threads` threads (0: one per core); each
// index is taken once by whichever thread is free.
template <typename Work>
void run_on_all_cores(std::size_t count, const Work& work, unsigned threads = 0) {
    threads = static_cast<unsigned>(std::min<std::size_t>(thread_count(threads), count));
    std::atomic<std::size_t> next{0};
    auto worker = [&]() {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    if (threads <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace base
