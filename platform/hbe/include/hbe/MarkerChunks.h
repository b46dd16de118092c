#pragma once
// Markers and the playlist in the chunks of WAV and AIFF files, among a file's metadata
// resources.
//
// RIFF: the cue points ("cue "), their labels, notes and lengths with the marker type (the
// "labl", "note" and "ltxt" entries of "LIST" "adtl") and the playlist ("plst"). AIFF: the
// markers ("MARK"), which hold cue points only: their names and starts. The other markers of an
// AIFF file travel in its XMP packet. Positions that a chunk cannot hold (negative, or beyond
// 32 bits) are left out of it.

#include "hbe/Marker.h"
#include "hbe/MetadataResource.h"
#include "hbe/PlayListItem.h"

namespace hbe {

/// Replaces `markers` and `items` by those of the RIFF chunks among `resources`. False when a
/// marker chunk was damaged (what could be read of the others is still given).
bool ExtractMarkersFromRiffData(const MetadataResourceList& resources, MarkerList& markers, PlayListItemList& items);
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
