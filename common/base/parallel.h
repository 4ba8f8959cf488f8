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

// The number of threads run_on_threads starts for `count` pieces of work: no more than
// there are pieces, and at least one.
inline unsigned threads_for(std::size_t count, unsigned threads) {
    return static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(thread_count(threads), count)));
}

// Runs work(0, thread) .. work(count - 1, thread), spread over threads_for(count, threads)
// threads (0: one per core); each index is taken once by whichever thread is free, and
// `thread` (0 up) says which thread runs it, so that the work can keep state of its own
// for each thread.
template <typename Work>
void run_on_threads(std::size_t count, const Work& work, unsigned threads = 0) {
    const unsigned used = threads_for(count, threads);
    std::atomic<std::size_t> next{0};
    auto worker = [&](unsigned thread) {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i, thread);
        }
    };
    if (used <= 1) {
        worker(0);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(used);
    for (unsigned t = 0; t < used; ++t) {
        pool.emplace_back(worker, t);
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

// Runs work(0) .. work(count - 1), spread over `threads` threads (0: one per core); each
// index is taken once by whichever thread is free.
template <typename Work>
void run_on_all_cores(std::size_t count, const Work& work, unsigned threads = 0) {
    run_on_threads(
        count, [&](std::size_t i, unsigned) { work(i); }, threads);
}

// Runs work(0) .. work(count - 1) on threads_for(count, threads) threads, the calling
// thread one of them, and then(i) on the calling thread for each index in order once
// work(i) is done: between the pieces of work it does itself, the calling thread takes
// the results done so far, in order, and at the end it waits for the rest. The results
// are taken while later ones are still being made, and no thread sits idle waiting.
template <typename Work, typename Then>
void run_in_order_with(std::size_t count, const Work& work, const Then& then,
                       unsigned threads = 0) {
    const unsigned used = threads_for(count, threads);
    std::vector<std::atomic<bool>> done(count);
    std::atomic<std::size_t> next{0};
    auto worker = [&]() {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
            done[i].store(true, std::memory_order_release);
            done[i].notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(used - 1);
    auto join = [&]() {
        for (std::thread& thread : pool) {
            thread.join();
        }
    };
    try {
        for (unsigned t = 1; t < used; ++t) {
            pool.emplace_back(worker);
        }
        std::size_t taken = 0;
        for (std::size_t i = next++; i < count; i = next++) {
            for (; taken < count && done[taken].load(std::memory_order_acquire); ++taken) {
                then(taken);
            }
            work(i);
            done[i].store(true, std::memory_order_release);
        }
        for (; taken < count; ++taken) {
            done[taken].wait(false, std::memory_order_acquire);
            then(taken);
        }
    } catch (...) {
        next = count;  // the other threads take no more
        join();
        throw;
    }
    join();
}

}  // namespace base
