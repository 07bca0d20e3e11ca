/*
 * Grants and returns the one busy state without a lock, since both calls belong on the main
 * thread. A BusyClaim keeps the outcome in its own kind, where Idle means there is nothing to give
 * back.
 */
#include "medialist/busystate.h"

#include <QCoreApplication>
#include <QThread>
#include <cassert>
#include <utility>

namespace qs {

namespace {
[[maybe_unused]] bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}
} // namespace

bool BusyState::claim(Busy kind) {
    assert(onMainThread());
    assert(kind != Busy::Idle);
    // A second claim of the same kind is refused too, so claims do not nest.
    if (current_ != Busy::Idle || stopping_)
        return false;
    current_ = kind;
    return true;
}

void BusyState::release(Busy kind) {
    assert(onMainThread());
    if (current_ == kind)
        current_ = Busy::Idle;
}

BusyClaim::BusyClaim(BusyState& state, Busy kind)
    : state_(&state), kind_(state.claim(kind) ? kind : Busy::Idle) {}

BusyClaim::BusyClaim(BusyClaim&& other) noexcept
    : state_(other.state_), kind_(std::exchange(other.kind_, Busy::Idle)) {}

BusyClaim& BusyClaim::operator=(BusyClaim&& other) noexcept {
    if (this != &other) {
        // The claim held so far goes back first; overwritten, it would leave its state busy for
        // good.
        release();
        state_ = other.state_;
        kind_ = std::exchange(other.kind_, Busy::Idle);
    }
    return *this;
}

void BusyClaim::release() {
    // Clearing the kind makes a repeated release, such as the destructor's, do nothing.
    if (kind_ != Busy::Idle)
        state_->release(std::exchange(kind_, Busy::Idle));
}

} // namespace qs
