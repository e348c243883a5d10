#include "intake/memory_budget.hpp"

#include <unistd.h>

#include <algorithm>

namespace zimbor {

MemoryBudget::Lease& MemoryBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        Release();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
    }
    return *this;
}

void MemoryBudget::Lease::Release() {
    if (budget_ != nullptr) budget_->Give(bytes_);
    budget_ = nullptr;
}

MemoryBudget::Lease MemoryBudget::Acquire(std::uint64_t bytes) {
    const std::uint64_t wanted = std::min(bytes, total_);
    std::unique_lock lock(mutex_);
    if (used_ + wanted > total_) {
        ++waiting_;
        freed_.wait(lock, [&] { return used_ + wanted <= total_; });
        --waiting_;
    }
    used_ += wanted;
    peak_ = std::max(peak_, used_);
    return Lease(this, wanted);
}

void MemoryBudget::Give(std::uint64_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        used_ -= bytes;
    }
    freed_.notify_all();
}

std::uint64_t MemoryBudget::InUse() const {
    const std::lock_guard lock(mutex_);
    return used_;
}

std::uint64_t MemoryBudget::Peak() const {
    const std::lock_guard lock(mutex_);
    return peak_;
}

int MemoryBudget::Waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

std::uint64_t DefaultMemoryBudget() {
    constexpr std::uint64_t kGibibyte = std::uint64_t{1} << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return kGibibyte;
    const std::uint64_t physical =
        static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    return std::min(kGibibyte, physical / 4);
}

}  // namespace zimbor
