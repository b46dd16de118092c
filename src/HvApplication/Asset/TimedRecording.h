#pragma once
// A scheduled recording: when it starts and how long it runs. The transport keeps it.

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace app {

class TimedRecording : public zvcore::utility::RefCountedObject {
public:
    TimedRecording(const boost::posix_time::ptime& startTime, const boost::posix_time::time_duration& duration)
        : startTime_(startTime), duration_(duration)
    {
    }
    /// A copy is a new record (with a count of its own) of the same start and duration.
    TimedRecording(const TimedRecording&) = default;
    TimedRecording(TimedRecording&&) = default;
    TimedRecording& operator=(const TimedRecording&) = delete;

    const boost::posix_time::ptime& GetStartTime() const { return startTime_; }
    const boost::posix_time::time_duration& GetDuration() const { return duration_; }

private:
    boost::posix_time::ptime startTime_;
    boost::posix_time::time_duration duration_;
};

} // namespace app
