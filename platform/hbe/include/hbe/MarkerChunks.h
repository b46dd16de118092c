#pragma once
// Markers and the playlist in the chunks of WAV and AIFF files, among a file's metadata
// resources.
//
// RIFF: the cue points ("cue "), their labels, notes and lengths with the marker type (the
// "labl", "note" and "ltxt" entries of "LIST" "adtl") and the playlist ("plst"). AIFF: the
// markers ("MARK"), which hold cue points only: their names and starts. The other markers of an
// AIFF file travel in its XMP packet. Positions that a chunk cannot hold (negative, or beyond
// 32 bits) are left out of it.

#include <cstddef>

#include "hbe/Marker.h"
#include "hbe/MetadataResource.h"
#include "hbe/PlayListItem.h"

namespace hbe {

/// The most markers read from one file: a chunk of 64 MiB may announce nearly three million cue
/// points, and every marker read is held while the file is open.
constexpr size_t kMaxMarkersRead = 1000000;

/// Replaces `markers` and `items` by those of the RIFF chunks among `resources`: at most
/// kMaxMarkersRead markers, the first cue points; `leftOut`, when given, gets how many more the
/// chunk holds. False when a marker chunk was damaged (what could be read of the others is still
/// given).
bool ExtractMarkersFromRiffData(const MetadataResourceList& resources, MarkerList& markers, PlayListItemList& items,
                                size_t* leftOut = nullptr);
/// Replaces `markers` by the cue markers of the AIFF "MARK" chunk. False when it was damaged.
bool ExtractMarkersFromAiffData(const MetadataResourceList& resources, MarkerList& markers);

/// Rewrites the RIFF marker and playlist chunks of `resources` from `markers` and `items`; other
/// resources, the "LIST" chunks of other kinds included, stay as they are. A new chunk takes the
/// place (and location hint) of the one it replaces; one without a predecessor is appended with
/// the hint -1. Chunks left without content are removed.
bool InsertMarkersIntoRiffData(MetadataResourceList& resources, const MarkerList& markers,
                               const PlayListItemList& items);
/// Rewrites the AIFF "MARK" chunk from the cue markers among `markers`, as above.
bool InsertMarkersIntoAiffData(MetadataResourceList& resources, const MarkerList& markers);

} // namespace hbe
