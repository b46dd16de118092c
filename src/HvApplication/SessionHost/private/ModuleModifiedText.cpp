/*
 * Formats a module file's modification time as fixed-width text that is compared for equality,
 * with every failure ending as empty text.
 */
#include "ModuleModifiedText.h"

#include <cstdio>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "zvcore/filesupport/File.h"

namespace app {

zvcore::UTF16String ModuleModifiedText(const zvcore::filesupport::File& file)
{
    try {
        if (!file.Exists())
            return {};
        const boost::posix_time::ptime time = file.Modified();
        // Special values such as not_a_date_time have no calendar fields to format.
        if (time.is_special())
            return {};
        const boost::gregorian::date day = time.date();
        const boost::posix_time::time_duration clock = time.time_of_day();
        // The length of a tick depends on how the library is built, so the fraction is scaled to
        // microseconds: with 1000000000 ticks per second, 250000000 ticks give 250000.
        const long micros = static_cast<long>(clock.fractional_seconds() * 1000000 /
                                              boost::posix_time::time_duration::ticks_per_second());
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ld", static_cast<int>(day.year()),
                      static_cast<int>(day.month()), static_cast<int>(day.day()), static_cast<int>(clock.hours()),
                      static_cast<int>(clock.minutes()), static_cast<int>(clock.seconds()), micros);
        return zvcore::UTF8to16(text);
    } catch (...) {
        return {};
    }
}

} // namespace app
