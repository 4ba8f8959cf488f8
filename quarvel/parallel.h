// Work spread over the machine's cores: the images of --identify, and the records of one
// image when there are fewer images than cores.
#pragma once

#include <cstddef>
#include <functional>

namespace quarvel {

// The number of threads a --threads value asks for: itself, or one per core for 0.
unsigned thread_count(unsigned threads);

// Runs work(0) .. work(count - 1), spread over `threads` threads (0: one per core); each
// index is taken once by whichever thread is free.
void run_on_all_cores(std::size_t count, const std::function<void(std::size_t)>& work,
                      unsigned threads = 0);

}  // namespace quarvel
