/*
 * Hands out local wall-clock time, from a replaceable source when one is set and from the system's
 * microsecond clock otherwise; both functions share one slot behind a mutex.
 */
#include "Transport/TransportClock.h"

#include <mutex>
#include <utility>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace app::transport_clock {

namespace {

struct Source {
    std::mutex mutex;
    std::function<boost::posix_time::ptime()> now;
};

Source& TheSource()
{
    static Source source;
    return source;
}

} // namespace

boost::posix_time::ptime LocalTime()
{
    Source& source = TheSource();
    std::lock_guard guard(source.mutex);
    // The source runs with the mutex held, so it must not call back into these functions.
    return source.now ? source.now() : boost::posix_time::microsec_clock::local_time();
}

void SetLocalTimeSource(std::function<boost::posix_time::ptime()> source)
{
    Source& s = TheSource();
    std::lock_guard guard(s.mutex);
    s.now = std::move(source);
}

} // namespace app::transport_clock
