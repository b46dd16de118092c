#pragma once
// A callback its owner can withdraw: the owner hands it to work that ends later and cancels it
// when it no longer wants the call (it is going away, or the result is of no use any more).

#include <mutex>
#include <utility>

#include <boost/function.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hvcore::utility {

/// Holds a function of the given signature until it is cancelled. The one who calls back takes the
/// function (GetFunction) and calls it only when it is not cancelled. Safe from any thread.
template <class Signature>
class CancelableCallback : public zvcore::utility::RefCountedObject {
public:
    using Function = boost::function<Signature>;

    explicit CancelableCallback(Function function) : function_(std::move(function)) {}

    /// Drops the function: from now on IsCancelled is true and GetFunction empty. A call already
    /// under way with a function taken before still runs.
    void Cancel()
    {
        Function dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
            dropped.swap(function_);
        }
        // Released outside the lock: what the function holds may cancel other callbacks.
    }

    bool IsCancelled() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return cancelled_;
    }

    /// A copy of the function; empty once cancelled (and empty if it was made empty).
    Function GetFunction() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return function_;
    }

private:
    mutable std::mutex mutex_;
    Function function_;
    bool cancelled_ = false;
};

} // namespace hvcore::utility
