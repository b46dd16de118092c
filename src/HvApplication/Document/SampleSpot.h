#pragma once
// A spot of a document's time line that the play position can jump to (GetPrevSpot, GetNextSpot).

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Marker.h"

namespace app {

enum SampleSpotKind : int {
    kSpot_DocumentStart = 0, ///< position 0
    kSpot_DocumentEnd = 1,   ///< the document's duration
    kSpot_PlayStart = 2,     ///< where playback started
    kSpot_SelectionStart = 3,
    kSpot_SelectionEnd = 4,  ///< start plus length
    kSpot_Marker = 5,        ///< a marker of the document's marker container
    kSpot_ClipStart = 6,     ///< a clip's start (sessions)
    kSpot_ClipEnd = 7        ///< a clip's end (sessions)
};

struct SampleSpot {
    /// In samples.
    int64_t position = 0;
    /// A SampleSpotKind.
    int kind = kSpot_DocumentStart;
    /// Set only for kSpot_Marker.
    boost::intrusive_ptr<hbe::Marker> marker;
};

} // namespace app
