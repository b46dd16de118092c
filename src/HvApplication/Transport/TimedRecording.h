#pragma once
// A recording set for a wall-clock start time (local time) and a length; a length of positive
// infinity records until it is stopped. Immutable; a copy is a new object with a count of its own.

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace app {

class TimedRecording : public zvcore::utility::RefCountedObject {
public:
    TimedRecording(boost::posix_time::ptime start, boost::posix_time::time_duration duration)
        : start_(start), duration_(duration)
    {
    }
    TimedRecording(const TimedRecording& other) : RefCountedObject(), start_(other.start_), duration_(other.duration_) {}
    TimedRecording(TimedRecording&& other) noexcept
        : RefCountedObject(), start_(other.start_), duration_(other.duration_)
    {
    }
    TimedRecording& operator=(const TimedRecording&) = delete;
    ~TimedRecording() override = default;

    boost::posix_time::ptime GetStartTime() const { return start_; }
    boost::posix_time::time_duration GetDuration() const { return duration_; }
    /// Records until stopped.
    bool IsOpenEnded() const { return duration_.is_pos_infinity(); }

private:
    const boost::posix_time::ptime start_;
    const boost::posix_time::time_duration duration_;
};

} // namespace app
