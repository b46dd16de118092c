#pragma once
// Free functions over a session record tree, without a document: a deep copy (also at another
// sample rate), the clips that play a file, trimming files to the part their clips need with the
// clips moved onto the trimmed copy, shifting automation, and the tracks' pre-render files. The
// export of a session with copies of its media and the per-track exporter build on them.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/FileTimeBound.h"
#include "zvcore/UTF16String.h"

namespace app::session {

struct AudioComponentInfo;
struct ClipInfo;
struct SessionInfo;

/// The farthest time, in samples either way, a session file may give: the bound of every time
/// read from a file.
inline constexpr int64_t kFarthestFileTime = zvcore::utility::kFarthestFileTime;

/// The first time of the tree beyond kFarthestFileTime either way (a clip's end counted as its
/// start plus its length), said as "the clip 2 of track 1 has a duration of N samples"; empty when
/// every time is within it. Covers what CloneSessionInfo converts but the XMP packet's markers,
/// which its reader leaves out when beyond the bound.
std::string FindTimeBeyondBound(const SessionInfo& info);

/// A copy of every record of the tree at the session's own rate; nothing is shared with `info`.
boost::intrusive_ptr<SessionInfo> CloneSessionInfo(const SessionInfo& info);

/// A copy of every record of the tree with its sample values brought from the session's rate to
/// `sampleRate`: the duration, the state's six positions, file lengths, the clips' offsets, starts,
/// lengths and fades, every keyframe time and the markers, also those the XMP packet holds. An XMP
/// text that cannot be read is kept as it was. Stretch ratios and everything else are copied.
boost::intrusive_ptr<SessionInfo> CloneSessionInfo(const SessionInfo& info, uint32_t sampleRate);

/// The clips (the records themselves) whose file is `fileID`: audio tracks first, then video
/// tracks, each in track and clip order.
std::vector<boost::intrusive_ptr<ClipInfo>> GetAllClipsReferencingFile(const SessionInfo& info, uint32_t fileID);

/// Replaces `names` by the pre-render file names of the audio tracks that have one, in track order.
void GetAllTrackPreRenderFileNames(const SessionInfo& info, std::vector<zvcore::UTF16String>& names);

/// Adds `offset` to the time of every keyframe of the clip's volume, mute and output, of its
/// effects rack's three stages and of each effect in it. No clamping.
void OffsetClipEnvelopes(ClipInfo& clip, int64_t offset);

/// Adds `offset` to the time of every keyframe of the component; a null component is left alone.
void OffsetEffectEnvelope(const boost::intrusive_ptr<AudioComponentInfo>& component, int64_t offset);
/// The same for a component held in its clip.
void OffsetEffectEnvelope(AudioComponentInfo& component, int64_t offset);

/// The range [start, end) of file `fileID` that its clips need, each clip's source widened by
/// `handleLength` on both sides within the file. When the range starts after 0, the clips are
/// moved onto a copy of the file that holds only that range: their source offsets and envelopes
/// shift back by the start. (0, 0), with nothing changed, for an unknown file, a file of no length
/// or one that no clip plays. The file record itself is not touched.
std::pair<int64_t, int64_t> TrimFileToNeededArea(SessionInfo& info, uint32_t fileID, int64_t handleLength);

/// TrimFileToNeededArea for every file of the session, by identifier, from one pass over the
/// clips. A second file record with an identifier already seen is not trimmed again.
std::map<uint32_t, std::pair<int64_t, int64_t>> TrimFilesToNeededArea(SessionInfo& info, int64_t handleLength);

} // namespace app::session
