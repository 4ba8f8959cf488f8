/*
 * Threads draw indices from one shared atomic counter until it reaches the count, so uneven items
 * still spread out.
 */
#include "quarvel/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace quarvel {

unsigned thread_count(unsigned threads) {
    // hardware_concurrency() may return 0 when it cannot tell.
    return threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
}

void run_on_all_cores(std::size_t count, const std::function<void(std::size_t)>& work,
                      unsigned threads) {
    // 3 items with 8 threads asked for give 3; no items give 0, which runs inline.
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
    // The workers use `next` and `work` by reference, so they must end before this returns.
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace quarvel
