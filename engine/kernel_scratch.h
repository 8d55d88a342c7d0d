// Memory that a thread lends to the kernels it runs, kept from one call to the next. A worker
// runs many bands in a run; without it each band would map, fault in and clear fresh memory for
// its converted rows, which at many threads costs the kernel's time in page faults.
#pragma once

#include <cstddef>

namespace maridex {

// While a scope is open, kernels on its thread borrow its block, which grows to the largest
// size asked for and is freed when the scope closes. Scopes nest; the innermost lends.
class ScratchScope {
public:
    ScratchScope();
    ~ScratchScope();
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;

private:
    friend class KernelScratch;
    ScratchScope* outer_;
    void* block_ = nullptr;
    std::size_t size_ = 0;
    bool lent_ = false;
};

// `bytes` of memory aligned to 64 for one kernel call: the thread's scope's block when one is
// open and not lent already, otherwise memory of its own, freed with it. data() is null when
// the memory cannot be obtained.
class KernelScratch {
public:
    explicit KernelScratch(std::size_t bytes);
    ~KernelScratch();
    KernelScratch(const KernelScratch&) = delete;
    KernelScratch& operator=(const KernelScratch&) = delete;

    void* data() const { return data_; }

private:
    ScratchScope* lender_ = nullptr;
    void* data_ = nullptr;
};

}  // namespace maridex
