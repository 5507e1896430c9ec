// SPDX-License-Identifier: GPL-3.0-or-later
// A request to stop long work early, and the share of it done so far: the
// caller keeps it, the work polls it between rows or iterations.
#pragma once

#include <atomic>
#include <exception>

namespace rt {

// Raised by work that stopped because it was asked to.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

class CancelToken {
public:
    void request() { stop_.store(true, std::memory_order_relaxed); }
    bool requested() const { return stop_.load(std::memory_order_relaxed); }
    // Raises Cancelled once a stop was requested.
    void check() const
    {
        if (requested())
            throw Cancelled();
    }

    // Done so far, 0 to 1; -1 before the work says. The work reports it
    // through the token it was given to poll.
    void setProgress(double share) const { progress_.store(share, std::memory_order_relaxed); }
    double progress() const { return progress_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_ = false;
    mutable std::atomic<double> progress_ = -1;
};

} // namespace rt
