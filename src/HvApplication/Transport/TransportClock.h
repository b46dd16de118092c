#pragma once
// The wall clock the transport reads for timed recordings: local time, replaceable by tests so
// that they move it together with the main-thread queue's manual clock.

#include <functional>

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace app::transport_clock {

/// The local wall-clock time now (microsecond resolution unless replaced).
boost::posix_time::ptime LocalTime();
/// Replaces the clock (empty: back to the system's local time).
void SetLocalTimeSource(std::function<boost::posix_time::ptime()> source);

} // namespace app::transport_clock
