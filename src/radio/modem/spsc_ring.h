/*
 * Passes float samples from one producer thread to one consumer thread through a power-of-two
 * ring. Each side reads its own index relaxed and the other's with acquire, copies, then publishes
 * its new index with release, so the consumer sees samples before the head that covers them.
 */
#pragma once
// Single-producer single-consumer ring of samples between the sound card's callback thread
// and the thread that runs the modem. No locks, no allocation after construction.

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace zel::modem {

class SpscRing {
  public:
    // Capacity is the smallest power of two above minimumCapacity, and one slot stays empty so
    // full and empty differ: minimumCapacity 1000 gives 1024 slots holding 1023 samples.
    explicit SpscRing(std::size_t minimumCapacity) {
        std::size_t capacity = 1;
        while (capacity < minimumCapacity + 1)
            capacity <<= 1;
        buffer_.assign(capacity, 0.0f);
        mask_ = capacity - 1;
    }
    std::size_t capacity() const { return mask_; }
    // Producer side.
    std::size_t write(std::span<const float> in) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        // Samples beyond the free room are dropped; the caller learns this only from the returned
        // count.
        const std::size_t room = mask_ - ((head - tail) & mask_);
        const std::size_t n = std::min(room, in.size());
        for (std::size_t i = 0; i < n; ++i)
            buffer_[(head + i) & mask_] = in[i];
        head_.store((head + n) & mask_, std::memory_order_release);
        return n;
    }
    // Consumer side.
    std::size_t read(std::span<float> out) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t available = (head - tail) & mask_;
        const std::size_t n = std::min(available, out.size());
        for (std::size_t i = 0; i < n; ++i)
            out[i] = buffer_[(tail + i) & mask_];
        tail_.store((tail + n) & mask_, std::memory_order_release);
        return n;
    }
    std::size_t available() const {
        return (head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire)) & mask_;
    }
    std::size_t room() const { return mask_ - available(); }

  private:
    std::vector<float> buffer_;
    std::size_t mask_ = 0;
    // Head and tail sit on separate 64-byte boundaries so the two threads' stores do not share one
    // cache line.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace zel::modem
