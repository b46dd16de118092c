// The insertion front door: track additions, document insertions, single-clip moves and relinks,
// each with the predicate that tells why it would not do what is asked.

#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "Asset/Asset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/VideoDocument.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Wave/AudioChannelGroup.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoFormat.h"

namespace app::utility {

namespace {

/// Whether the document may become a clip at all.
bool IsInsertableKind(const Document& document)
{
    // Other kinds pass here; whether they bring audio or video is asked separately by the callers.
    const zvcore::utility::Guid& type = document.GetType();
    return type != kMultitrackDocumentID && type != kCDDocumentID;
}

// Without an asset this is a default format, so callers look at the channel count before they
// trust the sample rate.
hbe::AudioFormat AudioFormatOf(Document& document)
{
    hbe::AudioFormat format;
    if (const boost::intrusive_ptr<Asset> asset = document.GetAsset())
        asset->GetAudioFormat(format);
    return format;
}

// As for audio, a document without an asset gives a default format; callers ask it HasVideo.
hbe::VideoFormat VideoFormatOf(Document& document)
{
    hbe::VideoFormat format;
    if (const boost::intrusive_ptr<Asset> asset = document.GetAsset())
        asset->GetVideoFormat(format);
    return format;
}

// Null in three cases: the document is not a video, its linked ID finds no open document, or what
// it finds is not a WaveDocument.
boost::intrusive_ptr<Document> LinkedAudioOf(Document& document)
{
    const auto* video = dynamic_cast<const VideoDocument*>(&document);
    if (!video)
        return nullptr;
    const boost::intrusive_ptr<Document> found = DocumentManager::Get().FindDocumentFromUniqueID(video->GetLinkedWaveDocID());
    return dynamic_cast<WaveDocument*>(found.get()) ? found : nullptr;
}

} // namespace

// Channel order does not matter: right-left passes as stereo, while a four-channel layout matches
// none of the three and is refused.
bool CheckAddTrack(const zvmediatypes::AudioChannelLayout& layout)
{
    // Built once: the layouts a track may be added with.
    static const std::array<zvmediatypes::AudioChannelLayout, 3> kAddable = {
        zvmediatypes::CreateMonoChannelLayout(), zvmediatypes::CreateStereoChannelLayout(),
        zvmediatypes::Create51ChannelLayout()};
    for (const zvmediatypes::AudioChannelLayout& addable : kAddable)
        if (zvmediatypes::ContainsSameChannelsIgnoreOrder(layout, addable))
            return true;
    return false;
}

InsertionFlags CheckInsertDocuments(const SessionPtr& session, const DocumentList& documents, DocumentList& mismatched)
{
    InsertionFlags flags(kInsertDocuments_Nothing);
    // Cleared before the session test, so a caller reusing the list never sees documents from an
    // earlier call, even without a session.
    mismatched.clear();
    if (!session)
        return flags;
    // A session has one reference video clip, so a document with video is flagged only when that
    // place is already taken.
    const bool hasReferenceVideo = session->GetReferenceVideoClip() != nullptr;
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (!document || !IsInsertableKind(*document))
            continue;
        if (document->HasAudio()) {
            const hbe::AudioFormat format = AudioFormatOf(*document);
            // The channel count is tested first because a default format says nothing about the
            // rate. A 44100 Hz document in a 48000 Hz session lands in the list, and the flag is
            // added once after the loop.
            if (format.GetChannelCount() > 0 && format.GetSampleRate() != session->GetAudioSampleRate())
                mismatched.push_back(document);
        }
        if (VideoFormatOf(*document).HasVideo() && hasReferenceVideo)
            flags.Add(kInsertDocuments_VideoWithReference);
    }
    if (!mismatched.empty())
        flags.Add(kInsertDocuments_RateMismatch);
    if (!documents.empty())
        flags.Remove(kInsertDocuments_Nothing);
    return flags;
}

namespace {

// Pairs each clip with the document the session knows for it; a clip without one is left out of
// the result.
InsertedClips ByDocument(const SessionPtr& session, const MultitrackDocument::ClipList& clips)
{
    InsertedClips result;
    for (const MultitrackDocument::ClipPtr& clip : clips)
        if (const boost::intrusive_ptr<Document> document = session->GetDocumentForClip(clip))
            result.emplace(document, clip);
    return result;
}

// A format without channels never counts as a mismatch, whatever its rate reads.
bool IsAtOtherRate(const hbe::AudioFormat& format, const MultitrackDocument& session)
{
    return format.GetChannelCount() > 0 && format.GetSampleRate() != session.GetAudioSampleRate();
}

} // namespace

// Filters the documents before the session sees them: unknown kinds go first, then every video
// after the first, then those at another rate unless allowed. An empty result means that nothing
// was inserted, or that no new clip could be matched to a document.
InsertedClips InsertDocuments(const SessionPtr& session, const DocumentList& documents,
                              const boost::intrusive_ptr<hbe::Track>& track, int64_t time, bool sequential,
                              int64_t start, int64_t length, bool useSelection, bool useTimeReference,
                              bool allowRateMismatch)
{
    if (!session || !track)
        return {};
    DocumentList kept;
    DocumentList mismatched;
    // Set once the first video is kept; later ones are dropped, as the session has one reference
    // clip. The rate filter may still remove that video, so the reference clip is reported only if
    // its document is still in the kept list. Otherwise an older reference would pass for a new
    // clip.
    bool videoKept = false;
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (!document || !IsInsertableKind(*document))
            continue;
        if (document->HasAudio() && IsAtOtherRate(AudioFormatOf(*document), *session))
            mismatched.push_back(document);
        if (!VideoFormatOf(*document).HasVideo()) {
            kept.push_back(document);
        } else if (!videoKept) {
            kept.push_back(document);
            videoKept = true;
        }
    }
    if (!allowRateMismatch)
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&mismatched](const boost::intrusive_ptr<Document>& document) {
                                      return std::find(mismatched.begin(), mismatched.end(), document) !=
                                             mismatched.end();
                                  }),
                   kept.end());
    // Leaves before the session is called, so a fully filtered list changes nothing.
    if (kept.empty())
        return {};
    MultitrackDocument::ClipList clips;
    session->InsertDocuments(kept, clips, time, track, sequential, start, length, useSelection, useTimeReference);
    // The video's clip is the reference clip, not among the new audio clips.
    if (videoKept)
        if (const MultitrackDocument::ClipPtr reference = session->GetReferenceVideoClip())
            if (std::find(kept.begin(), kept.end(), session->GetDocumentForClip(reference)) != kept.end())
                clips.push_back(reference);
    return ByDocument(session, clips);
}

InsertedClips InsertAudioChannelGroups(const SessionPtr& session,
                                       const std::vector<boost::intrusive_ptr<AudioChannelGroup>>& groups,
                                       const boost::intrusive_ptr<hbe::Track>& track, int64_t time, bool sequential,
                                       int64_t start, int64_t length, bool useSelection, bool useTimeReference,
                                       bool allowRateMismatch)
{
    if (!session || !track)
        return {};
    std::vector<boost::intrusive_ptr<WaveDocument>> mismatched;
    // Mismatches are gathered by document, not by group: if one group of a file is at another
    // rate, the second loop drops all groups of that file. The original format is asked, and each
    // document is listed once.
    for (const boost::intrusive_ptr<AudioChannelGroup>& group : groups)
        if (group && IsAtOtherRate(group->GetAudioFormatOriginal(), *session))
            if (const boost::intrusive_ptr<WaveDocument> document = group->GetDocument();
                document && std::find(mismatched.begin(), mismatched.end(), document) == mismatched.end())
                mismatched.push_back(document);
    MultitrackDocument::ChannelGroupList kept;
    for (const boost::intrusive_ptr<AudioChannelGroup>& group : groups)
        if (group && (allowRateMismatch || std::find(mismatched.begin(), mismatched.end(), group->GetDocument()) ==
                                               mismatched.end()))
            kept.push_back(group);
    if (kept.empty())
        return {};
    MultitrackDocument::ClipList clips;
    // The fixed arguments keep the groups whole (true) and do not follow the tracks' channel
    // counts (false).
    session->InsertAudioChannelGroups(kept, clips, time, track, sequential, true, start, length, useSelection,
                                      useTimeReference, false);
    return ByDocument(session, clips);
}

// Collects every reason at once instead of stopping at the first, so an armed and locked clip gets
// both flags. The time is tested even when session, clip or track is missing.
InsertionFlags CheckMoveAudioClip(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                  const boost::intrusive_ptr<hbe::Track>& track, int64_t time)
{
    InsertionFlags flags;
    if (!session || !clip || !track) {
        flags.Add(kMoveAudioClip_Missing);
    } else {
        if (!dynamic_cast<const hbe::AudioTrack*>(track.get()))
            flags.Add(kMoveAudioClip_NotAudioTrack);
        if (clip->IsArmedForRecord())
            flags.Add(kMoveAudioClip_Armed);
        if (clip->IsLockedInTime())
            flags.Add(kMoveAudioClip_Locked);
    }
    // The end is tested by subtracting the duration from the limit, as adding it to the time could
    // overflow. A clip of length 100 may start at INT64_MAX - 100 at the latest.
    if (time < 0)
        flags.Add(kMoveAudioClip_NegativeTime);
    else if (clip && time > std::numeric_limits<int64_t>::max() - clip->GetDuration())
        flags.Add(kMoveAudioClip_EndOutOfRange);
    return flags;
}

// Moves one clip with its fades and returns false when it cannot be done. Of the flags from
// CheckMoveAudioClip only the missing one stops it; a caller that cares about the armed or locked
// state has to ask for the flags itself.
bool MoveAudioClip(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioClip>& clip,
                   const boost::intrusive_ptr<hbe::Track>& track, int64_t time)
{
    // Looked up only once session and clip are known to be there.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session ? session->GetMultitrackSequence() : nullptr;
    if (!sequence || !clip)
        return false;
    const boost::intrusive_ptr<hbe::Track> current = sequence->TrackForClip(clip);
    // A null track means the clip stays on its own; the overload without a track relies on this.
    const boost::intrusive_ptr<hbe::Track> target = track ? track : current;
    if (CheckMoveAudioClip(session, clip, target, time).HasAny(kMoveAudioClip_Missing) || !current)
        return false;
    // Stricter than the check, which accepts any AudioTrack: the target must be an AudioClipTrack.
    if (!dynamic_cast<const hbe::AudioClipTrack*>(target.get()))
        return false;
    // A clip from 1000 to 3000 moved to 5000 gets offset 4000 and ends at 7000. Only a positive
    // offset can push the end past the limit, so only that case is tested.
    const int64_t offset = time - clip->GetStartTime();
    if (offset > 0 && clip->GetEndTime() > INT64_MAX - offset)
        return false;

    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, current));
    // Only clips that touch where the clip stands or where it goes can gain or lose a fade with
    // it (a crossfade partner overlaps it): a record for every clip of the session would make one
    // move cost as much as the session has clips.
    MultitrackDocument::TrackClipMoves staying;
    // The two searches below may meet the same clip, for one when the clip stays on its track;
    // this set gives each neighbour one record.
    std::set<const hbe::Clip*> taken;
    const auto stayNear = [&](const boost::intrusive_ptr<hbe::Track>& owner, int64_t start, int64_t end) {
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(owner.get());
        if (!container)
            return;
        // The range is widened by one at each side so that clips which merely touch are found too,
        // except at the 64-bit limits, where it would overflow. For 1000 to 3000 this gives from
        // 999 and length 2002, reaching 3001.
        const int64_t from = start > INT64_MIN ? start - 1 : start;
        const int64_t length = end < INT64_MAX ? end + 1 - from : end - from;
        for (const boost::intrusive_ptr<hbe::Clip>& other : container->GetClipsInRange(from, length))
            if (other != clip && taken.insert(other.get()).second)
                staying.emplace(owner, new hbe::ClipMove(other, owner));
    };
    // The old place is searched for clips that may lose a crossfade, the new one for clips that
    // may gain it.
    stayNear(current, clip->GetStartTime(), clip->GetEndTime());
    stayNear(target, clip->GetStartTime() + offset, clip->GetEndTime() + offset);
    // Both ends shift by the same offset, so the duration stays the same.
    move->newStartTime = clip->GetStartTime() + offset;
    move->newEndTime = clip->GetEndTime() + offset;
    move->oldTrack = current;
    move->newTrack = target;
    MultitrackDocument::ClipMoveList moving{move};
    // The fades must be worked out before IsChanged is asked, and MoveClips gets the same records
    // afterwards.
    session->UpdateFades(moving, staying);
    move->ResetSourceParams();
    // A move that changes nothing counts as done: it returns true without calling MoveClips.
    if (!move->IsChanged())
        return true;
    // Stays empty: this path hands no clip groups to MoveClips.
    std::vector<MultitrackDocument::GroupPtr> groups;
    session->MoveClips(moving, staying, groups, kClipCopyType_Move);
    return true;
}

bool MoveAudioClip(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioClip>& clip, int64_t time)
{
    return MoveAudioClip(session, clip, nullptr, time);
}

namespace {

/// Check mode (no `linked`) sets the flags; link mode links a usable document and gives it back.
InsertionFlags RelinkBody(const SessionPtr& session, const boost::intrusive_ptr<hbe::Clip>& clip,
                          const boost::intrusive_ptr<Document>& document, boost::intrusive_ptr<Document>* linked)
{
    InsertionFlags flags;
    if (!session || !clip || !document) {
        flags.Add(kRelinkDocument_Unusable);
        return flags;
    }
    const auto* audioClip = dynamic_cast<const hbe::AudioClip*>(clip.get());
    // The document whose audio or video is judged. It differs from the given one only when an
    // audio clip meets a video document, which is judged by its linked audio.
    boost::intrusive_ptr<Document> source = document;
    if (audioClip && document->GetType() == kVideoDocumentID) {
        source = LinkedAudioOf(*document);
        if (!source) {
            flags.Add(kRelinkDocument_Unusable);
            return flags;
        }
    }
    bool usable = false;
    // A clip that is neither video nor audio falls through both branches: it stays unusable
    // without a flag, and nothing is linked.
    if (dynamic_cast<const hbe::VideoClip*>(clip.get())) {
        usable = source->HasVideo();
        if (!usable)
            flags.Add(kRelinkDocument_NoVideo);
    } else if (audioClip) {
        usable = source->HasAudio();
        // Rate and channel differences are reported in check mode only; they do not make the
        // source unusable, so link mode goes ahead despite them. A stereo clip checked against a
        // mono file gets the channel flag.
        if (!linked) {
            if (usable && source->GetAudioSampleRate() != session->GetAudioSampleRate())
                flags.Add(kRelinkDocument_RateMismatch);
            if (audioClip->GetAudioFormat().GetChannelCount() != AudioFormatOf(*source).GetChannelCount())
                flags.Add(kRelinkDocument_ChannelMismatch);
        }
    }
    // An audio clip relinked to a video goes through the video document itself.
    if (linked && usable && session->LinkMedia(clip, document, false))
        *linked = document;
    return flags;
}

} // namespace

InsertionFlags CheckRelinkDocument(const SessionPtr& session, const boost::intrusive_ptr<hbe::Clip>& clip,
                                   const boost::intrusive_ptr<Document>& document)
{
    return RelinkBody(session, clip, document, nullptr);
}

// The flags are dropped here, so null is the only sign of failure. On success the caller gets the
// document it passed in, even where the linked audio was judged.
boost::intrusive_ptr<Document> RelinkDocument(const SessionPtr& session, const boost::intrusive_ptr<hbe::Clip>& clip,
                                              const boost::intrusive_ptr<Document>& document)
{
    boost::intrusive_ptr<Document> linked;
    RelinkBody(session, clip, document, &linked);
    return linked;
}

} // namespace app::utility
