// SPDX-License-Identifier: GPL-3.0-or-later
// The graph Laplacian of a grid whose pixels are linked to their four
// neighbours where both lie in a domain, and its solution for a right-hand
// side: directly for a small domain, else by conjugate gradients with one
// multigrid V-cycle as the preconditioner. The coarser grids aggregate 2 × 2
// pixels each; the coarse operator is the Galerkin product with piecewise
// constant interpolation, again a weighted Laplacian of four neighbours, so
// that every level is smoothed alike by red–black Gauss–Seidel. Made once per
// domain, solved for any right-hand side; the work is spread over rows in
// bands of a fixed size, so that the answer does not depend on the threads.
#pragma once

#include "runtime/cancel.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace recovery {

// Memory for a vector of many megabytes on the system's large pages where it
// gives them: a solve's vectors are touched first by the solve, and on small
// pages each 4 KiB of them would cost a fault. Elements are left unset.
void *AllocatePages(std::size_t bytes);
void FreePages(void *p) noexcept;

template <typename T> struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <typename U> PageAllocator(const PageAllocator<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(AllocatePages(n * sizeof(T))); }
    void deallocate(T *p, std::size_t) noexcept { FreePages(p); }
    template <typename U> void construct(U *p) { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... A> void construct(U *p, A &&...a) { ::new (static_cast<void *>(p)) U(std::forward<A>(a)...); }
    template <typename U> bool operator==(const PageAllocator<U> &) const { return true; }
};

// A vector whose resize leaves its new elements unset.
template <typename T> using PageVector = std::vector<T, PageAllocator<T>>;

// How often one domain's system is to be solved: a direct factor costs more
// to make than a few iterative solves, and its solves far less.
enum class Solves { Few, Many };

class GridLaplacian {
public:
    // columns × rows pixels, inside 1 on the domain; a domain of more than
    // DirectLimit pixels (ManyDirectLimit for Solves::Many) is solved
    // iteratively. threads: as solve's.
    GridLaplacian(int columns, int rows, std::span<const uint8_t> inside, int threads = 0, Solves solves = Solves::Few);
    ~GridLaplacian();
    GridLaplacian(GridLaplacian &&) noexcept;
    GridLaplacian &operator=(GridLaplacian &&) noexcept;

    // z with L z = b on the domain, the first pixel in row order of each
    // connected part of the domain at 0 and 0 outside. b, on every pixel,
    // sums to 0 over each part (as a divergence does), up to rounding.
    // cancel, where given, is polled at every iteration (rt::Cancelled).
    void solve(std::span<const double> b, std::span<double> z, int threads,
               const rt::CancelToken *cancel = nullptr) const;

    int columns() const;
    int rows() const;
    const std::vector<uint8_t> &inside() const;

    static constexpr std::size_t DirectLimit = 4000, ManyDirectLimit = 40000;

    struct Data;

private:
    std::unique_ptr<Data> d_;
};

} // namespace recovery
