#pragma once
// Multitrack/Insertion/: inserting media into a session: where it lands and how documents, marked
// ranges and channel groups become clips.
//
// The front door through which scripts and the user interface add tracks, insert documents, move
// one audio clip and relink a clip. Each operation has a Check predicate that says, changing
// nothing, whether and why it would not do what is asked: its flags hold 1 whenever it cannot be
// done as asked. Main thread.

#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/Flags.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {
class AudioClip;
class Clip;
class Track;
} // namespace hbe

namespace app {

class AudioChannelGroup;
class Document;
class MultitrackDocument;

namespace utility {

using InsertionFlags = zvcore::utility::Flags<unsigned int>;
using SessionPtr = boost::intrusive_ptr<MultitrackDocument>;
using DocumentList = std::vector<boost::intrusive_ptr<Document>>;

/// The bits of CheckInsertDocuments.
enum : unsigned int {
    kInsertDocuments_Nothing = 1,
    kInsertDocuments_VideoWithReference = 2,
    kInsertDocuments_RateMismatch = 4,
};
/// The values CheckMoveAudioClip sets (each holds 1).
enum : unsigned int {
    kMoveAudioClip_Missing = 1,
    kMoveAudioClip_NotAudioTrack = 0x11,
    kMoveAudioClip_Armed = 3,
    kMoveAudioClip_Locked = 5,
    kMoveAudioClip_NegativeTime = 9,
    kMoveAudioClip_EndOutOfRange = 0x21,
};
/// The values CheckRelinkDocument sets.
enum : unsigned int {
    kRelinkDocument_Unusable = 1,
    kRelinkDocument_NoVideo = 9,
    kRelinkDocument_RateMismatch = 2,
    kRelinkDocument_ChannelMismatch = 4,
};

/// Whether the layout holds the channels of mono, stereo or 5.1, in any order.
bool CheckAddTrack(const zvmediatypes::AudioChannelLayout& layout);

/// 1 for no session or no documents; 2 when a document with video meets a session that has its
/// reference video; 4 when some document's rate differs from the session's (`mismatched` lists
/// those, cleared first). Sessions, CD layouts and null entries are left out.
InsertionFlags CheckInsertDocuments(const SessionPtr& session, const DocumentList& documents,
                                    DocumentList& mismatched);

/// The new clips, one per document (its first clip), keyed by the document each plays from.
using InsertedClips = std::map<boost::intrusive_ptr<Document>, boost::intrusive_ptr<hbe::Clip>>;

/// Inserts the documents (sessions, CD layouts and null entries left out; of the videos only the
/// first) through the session's insertion; documents at another rate than the session's only with
/// `allowRateMismatch`. Empty without a session or a track.
InsertedClips InsertDocuments(const SessionPtr& session, const DocumentList& documents,
                              const boost::intrusive_ptr<hbe::Track>& track, int64_t time, bool sequential,
                              int64_t start, int64_t length, bool useSelection, bool useTimeReference,
                              bool allowRateMismatch);
/// The same for channel groups, each kept whole; a group of a document at another rate only with
/// `allowRateMismatch`.
InsertedClips InsertAudioChannelGroups(const SessionPtr& session,
                                       const std::vector<boost::intrusive_ptr<AudioChannelGroup>>& groups,
                                       const boost::intrusive_ptr<hbe::Track>& track, int64_t time, bool sequential,
                                       int64_t start, int64_t length, bool useSelection, bool useTimeReference,
                                       bool allowRateMismatch);

/// 1 for no session, clip or track; then 0x11 for a track that is no audio track, 3 for a clip
/// armed for recording, 5 for one locked in time; 9 for a negative time in every case; 0x21 for a
/// time at which the clip's end would pass the largest sample position.
InsertionFlags CheckMoveAudioClip(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                  const boost::intrusive_ptr<hbe::Track>& track, int64_t time);
/// Moves the clip to `time` on `track` as one history entry, its fades and crossfades worked out
/// at the new place; nothing is posted when it would not change. False only when the check
/// refuses, or the clip is on no track of the session, or the track holds no clips.
bool MoveAudioClip(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioClip>& clip,
                   const boost::intrusive_ptr<hbe::Track>& track, int64_t time);
/// The same on the clip's own track.
bool MoveAudioClip(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioClip>& clip, int64_t time);

/// 1 for no session, clip or document (or, for an audio clip, a video document without linked
/// audio open); 9 for a video clip and a document without video; 2 when an audio clip's document
/// is at another rate than the session; 4 when its channel count differs from the clip's.
InsertionFlags CheckRelinkDocument(const SessionPtr& session, const boost::intrusive_ptr<hbe::Clip>& clip,
                                   const boost::intrusive_ptr<Document>& document);
/// Links the clip (and the offline clips remembering its file) to a usable document as the check
/// above sees it, rate and channel count aside: the document, or null when it is unusable or the
/// session refuses the link (the clip then stays as it was). An audio clip and a video document:
/// the video's linked audio is checked, the video document is linked.
boost::intrusive_ptr<Document> RelinkDocument(const SessionPtr& session, const boost::intrusive_ptr<hbe::Clip>& clip,
                                              const boost::intrusive_ptr<Document>& document);

} // namespace utility
} // namespace app
