// A budget of memory for decodes that run at once, in bytes: a decode waits until its estimate
// fits beside those running. One larger than the whole budget waits until it runs alone, so
// every decode runs eventually.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zimbor {

class MemoryBudget {
  public:
    explicit MemoryBudget(std::uint64_t bytes) : total_(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Bytes held until it goes (or Release is called).
    class Lease {
      public:
        Lease() = default;
        Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
            other.budget_ = nullptr;
        }
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { Release(); }
        void Release();
        std::uint64_t Bytes() const { return bytes_; }

      private:
        friend class MemoryBudget;
        Lease(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Waits until `bytes` (at most the whole budget) fit, and takes them.
    Lease Acquire(std::uint64_t bytes);

    std::uint64_t Total() const { return total_; }
    // Bytes held now, and the most held at once so far.
    std::uint64_t InUse() const;
    std::uint64_t Peak() const;
    // Acquires waiting now for their bytes to fit.
    int Waiting() const;

  private:
    void Give(std::uint64_t bytes);

    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t used_ = 0;
    std::uint64_t peak_ = 0;
    int waiting_ = 0;
};

// The default budget for a batch: 1 GiB or a quarter of the physical memory, whichever is
// smaller.
std::uint64_t DefaultMemoryBudget();

}  // namespace zimbor
