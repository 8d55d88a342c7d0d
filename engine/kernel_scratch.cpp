/*
 * Lends a thread's scratch block to one kernel call after another: a thread-local pointer names
 * the innermost open scope, and a request takes that scope's block or falls back to an allocation
 * of its own.
 */
#include "engine/kernel_scratch.h"

#include <new>

namespace maridex {

namespace {

constexpr std::align_val_t scratchAlignment{64};

thread_local ScratchScope* innermostScope = nullptr;

void* allocateScratch(std::size_t bytes)
{
    return ::operator new(bytes, scratchAlignment, std::nothrow);
}

void freeScratch(void* block)
{
    ::operator delete(block, scratchAlignment);
}

}  // namespace

ScratchScope::ScratchScope() : outer_(innermostScope)
{
    innermostScope = this;
}

ScratchScope::~ScratchScope()
{
    freeScratch(block_);
    // Restoring the outer scope relies on scopes closing in reverse order on the thread that
    // opened them.
    innermostScope = outer_;
}

KernelScratch::KernelScratch(std::size_t bytes)
{
    ScratchScope* scope = innermostScope;
    if (scope && !scope->lent_) {
        if (scope->size_ < bytes) {
            freeScratch(scope->block_);
            scope->block_ = allocateScratch(bytes);
            // A failed allocation leaves size 0, so a later request tries again.
            scope->size_ = scope->block_ ? bytes : 0;
        }
        if (scope->block_) {
            scope->lent_ = true;
            lender_ = scope;
            data_ = scope->block_;
            return;
        }
    }
    data_ = allocateScratch(bytes);
}

KernelScratch::~KernelScratch()
{
    if (lender_)
        lender_->lent_ = false;
    else
        freeScratch(data_);
}

}  // namespace maridex
