// The opener's builder of the video reference track.
//
// Every clip of the session's video track goes onto one video clip track, in session order: a
// track per clip would be written back as several tracks, of which an opening builds only the
// first, so clips would be lost at the next save.

#include "Session/SessionOpener.h"

#include "Asset/VideoAsset.h"
#include "Document/Document.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "hbe/VideoTrackGroup.h"
#include "hsdk/IString.h"

namespace app::session {

namespace {

using zvcore::UTF16String;

UTF16String Take(hsdk::IString* string)
{
    // A null string yields an empty one. Otherwise the text is built from pointer and length,
    // while the holder still keeps the source object.
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? UTF16String(held->GetString(), held->GetLength()) : UTF16String();
}

/// What a clip whose session format shows no picture is given.
hbe::VideoFormat FallbackVideoFormat()
{
    hbe::VideoFormat format;
    format.SetFrameRate(24, 1);
    format.SetPixelType(1);
    format.SetSize(320, 240);
    return format;
}

} // namespace

// Makes the track lazily from the first clip that has a format, adds the clips to it, and sets the
// track's own properties last, on the track read back from the sequence. A clip that cannot be
// used is skipped without ending the loop, and nothing is reported through the error argument.
void SessionOpener::AddVideoTrackToSequence(const boost::intrusive_ptr<MultitrackDocument>& document,
                                            const SessionQuery& session,
                                            const hsdk::InterfacePtr<hses::IQueryVideoTrack>& videoTrack,
                                            hbe::ExtendedErrorInfo&)
{
    if (!mSequence || !session || !videoTrack)
        return;
    // Clamped before the cast so that a large unsigned rate cannot turn negative: 3000000000
    // becomes 2147483647.
    const int sampleRate = int(std::min<uint32_t>(session->GetSampleRate(), uint32_t(INT32_MAX)));
    const uint32_t trackID = videoTrack->GetID();
    boost::intrusive_ptr<hbe::VideoClipTrack> track;
    // Sets the outer `track` even when the insertion fails, so later clips do not try to make
    // another. The key map gets an entry only for a track that the sequence accepted.
    const auto makeTrack = [&](const hbe::VideoFormat& format, const UTF16String& name) {
        track = hbe::VideoClipTrack::Create(format, sampleRate, name);
        if (mSequence->InsertVideoClipTrack(track, 0))
            mTrackKeyMap[trackID] = track;
    };

    hbe::VideoFormat working;
    for (uint32_t index = 0, count = videoTrack->GetClipCount(); index < count; ++index) {
        const hsdk::InterfacePtr<hses::IQueryVideoClip> clipQuery(videoTrack->GetClip(index));
        if (!clipQuery)
            continue;
        const int64_t start = clipQuery->GetStartTime();
        const int64_t duration = clipQuery->GetDuration();
        const int64_t inPoint = clipQuery->GetContentInPoint();
        UTF16String name = Take(clipQuery->GetName());
        const hsdk::InterfacePtr<hses::IQueryVideoFormat> formatQuery(clipQuery->GetVideoFormat());
        if (!formatQuery)
            continue;
        working.SetFrameRate(formatQuery->GetFrameRateNumerator(), formatQuery->GetFrameRateDenominator());
        working.SetPixelType(formatQuery->GetPixelType());
        working.SetSize(formatQuery->GetWidth(), formatQuery->GetHeight());
        // Taken before the asset can overwrite `working`, because the fallback below depends on
        // what the session said, not on what the media holds.
        const bool sessionFormatHasVideo = working.HasVideo();

        const uint32_t fileID = clipQuery->GetFileID();
        boost::intrusive_ptr<hbe::MediaReader> reader;
        bool withoutMedia = true;
        // An entry with a null document counts as missing media, just like no entry at all. A
        // document whose asset is not a video asset counts as present, so its clip gets a null
        // reader but is not registered as offline.
        if (const auto found = mDocumentsByFileID.find(fileID); found != mDocumentsByFileID.end() && found->second) {
            withoutMedia = false;
            const boost::intrusive_ptr<VideoAsset> asset =
                boost::dynamic_pointer_cast<VideoAsset>(found->second->GetAsset());
            if (asset) {
                // The media's own format takes precedence over the one the session recorded.
                asset->GetVideoFormat(working);
                reader = asset->GetReader();
                if (name.empty())
                    name = asset->GetDisplayName(false);
            }
        }
        // This also discards a format just read from the asset; the reader and the name taken from
        // it stay.
        if (!sessionFormatHasVideo)
            working = FallbackVideoFormat();

        // The first clip to get this far decides the track's format, even if it is itself skipped
        // below.
        if (!track)
            makeTrack(working, u"Video Reference");
        if (!working.HasVideo())
            continue;
        const boost::intrusive_ptr<hbe::VideoClip> clip =
            hbe::VideoClip::CreateClip(start, start + duration, inPoint, working, int64_t(sampleRate), reader);
        if (!clip)
            continue;
        clip->SetHue(clipQuery->GetHue());
        clip->SetLockedInTime(clipQuery->IsLockedInTime());
        if (withoutMedia) {
            // Registered before naming, since the returned title stands in when the session gave
            // no name.
            const UTF16String title = RegisterOfflineClipFile(clip, fileID, session, document);
            if (name.empty())
                name = title;
        }
        clip->SetName(name);
        if (!mSequence->AddVideoClip(clip, track))
            continue;
        // Reached only for clips the sequence accepted, so the map and the selection never refer
        // to a rejected one.
        mClipMaps[track][clipQuery->GetID()] = clip;
        if (clipQuery->IsSelected() && document)
            document->GetClipSelectionManager()->SelectItem(clip, false);
    }
    // With no usable clip the track is still made, with a default format, so that the session's
    // track settings have somewhere to go.
    if (!track)
        makeTrack(hbe::VideoFormat(),
                  GetLocString("$$$/app/SessionOpener/VideoReference=Video Reference"));

    const boost::intrusive_ptr<hbe::VideoTrackGroup> group = mSequence->GetVideoTrackGroup();
    const boost::intrusive_ptr<hbe::VideoClipTrack> reference = group ? group->GetVideoClipTrack(0) : nullptr;
    if (!reference)
        return;
    reference->SetID(int32_t(trackID));
    // Replaces the provisional name given at creation; a track without a name in the session ends
    // up with an empty one.
    reference->SetName(Take(videoTrack->GetName()));
    reference->SetHeight(int(std::min<uint32_t>(videoTrack->GetHeight(), uint32_t(INT32_MAX))));
    reference->SetHue(videoTrack->GetHue());
    reference->SetMinimized(videoTrack->IsMinimized());
    if (videoTrack->IsSelected() && document)
        document->GetTrackSelectionManager()->SelectItem(reference, true);
}

} // namespace app::session
