/*
 * Compares two enumerations of timecode formats, the filter host's and the media types', member by
 * member. They are separate types that happen to share names, so the compiler does not notice when
 * their numbers drift apart.
 */
#include <gtest/gtest.h>

#include <utility>

#include "zvaudiofilterhost/utility/TimecodeFormat.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

namespace {

namespace fh = zvaudiofilterhost::utility;
namespace mt = zvmediatypes::utility;

// Documents hand their media-types format to effects by value, so the numbers must agree.
TEST(FilterHostTimecodeFormat, HasTheMediaTypesNumbers)
{
    // Pairs the members by name. A format added to both enumerations needs a row here, or its
    // numbers go unchecked.
    const std::pair<fh::TimecodeFormat, mt::TimecodeFormat> pairs[] = {
        {fh::kTimecodeFormat_Decimal, mt::kTimecodeFormat_Decimal},
        {fh::kTimecodeFormat_Samples, mt::kTimecodeFormat_Samples},
        {fh::kTimecodeFormat_Seconds, mt::kTimecodeFormat_Seconds},
        {fh::kTimecodeFormat_CompactDisc, mt::kTimecodeFormat_CompactDisc},
        {fh::kTimecodeFormat_SMPTE, mt::kTimecodeFormat_SMPTE},
        {fh::kTimecodeFormat_SMPTE24, mt::kTimecodeFormat_SMPTE24},
        {fh::kTimecodeFormat_SMPTE25, mt::kTimecodeFormat_SMPTE25},
        {fh::kTimecodeFormat_SMPTE2997, mt::kTimecodeFormat_SMPTE2997},
        {fh::kTimecodeFormat_SMPTE2997Drop, mt::kTimecodeFormat_SMPTE2997Drop},
        {fh::kTimecodeFormat_SMPTE30, mt::kTimecodeFormat_SMPTE30},
        {fh::kTimecodeFormat_BarsBeats, mt::kTimecodeFormat_BarsBeats},
        {fh::kTimecodeFormat_Frames, mt::kTimecodeFormat_Frames},
    };
    // The casts to int compare bare numbers, since the two sides are unrelated enumeration types.
    for (const auto& [host, media] : pairs)
        EXPECT_EQ(static_cast<int>(host), static_cast<int>(media));
}

} // namespace
