// Relinking clips to documents the user picks, clips whose source finished decompressing, and
// offline clips whose source has another rate.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>

#include <boost/rational.hpp>

#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/ScStopPlayback.h"
#include "Document/VideoDocument.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Document/SessionServices.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "hbe/VideoTrackGroup.h"

namespace app {

namespace {

/// Frames / frame rate x session rate, exactly, truncated; 0 for a frame rate of 0 or a length
/// that does not fit.
int64_t VideoLength(int64_t frames, const boost::rational<int64_t>& frameRate, int sessionRate)
{
    // The rational keeps its sign in the numerator, so testing that alone also rules out negative
    // rates and the division by zero below.
    if (frameRate.numerator() <= 0 || frames <= 0 || sessionRate <= 0)
        return 0;
    // Multiplying first and dividing last keeps the fraction exact until the end, and 128 bits
    // leave room for the product. At 30000/1001 frames per second and 48000 Hz, 300 frames give
    // 480480 samples, while a single frame gives 1601.6, cut to 1601.
    const __int128 length = __int128(frames) * frameRate.denominator() * sessionRate / frameRate.numerator();
    return length > __int128(INT64_MAX) ? 0 : int64_t(length);
}

} // namespace

// Links the clip and, with it, the offline clips that share its path. The session is marked dirty
// only once all of them are linked.
bool MultitrackDocument::LinkMedia(const ClipPtr& clip, const boost::intrusive_ptr<Document>& document,
                                   bool suppressAudioDataNotification)
{
    if (!clip || !document)
        return false;
    ClipList clips{clip};
    // Clips that referred to the same file come along; paths compare exactly, since two names
    // differing in case are two files here.
    const auto own = mOfflineClipSpecifiers.find(clip);
    if (own != mOfflineClipSpecifiers.end() && own->second && !own->second->GetPath().empty()) {
        // The path is copied and the companions are gathered before any linking, because
        // LinkMediaPrivate erases entries from the very map walked here.
        const zvcore::UTF16String path = own->second->GetPath();
        for (const auto& [other, specifier] : mOfflineClipSpecifiers)
            if (other != clip && specifier && specifier->GetPath() == path)
                clips.push_back(other);
    }
    // Audio and video keep separate documents, because linking audio may yield another document
    // than the one picked, and video clips must still get the original.
    DocumentPtr audioDocument = document, videoDocument = document;
    for (const ClipPtr& each : clips) {
        DocumentPtr* linkWith = nullptr;
        if (dynamic_cast<hbe::AudioClip*>(each.get()))
            linkWith = &audioDocument;
        else if (dynamic_cast<hbe::VideoClip*>(each.get()))
            linkWith = &videoDocument;
        else
            continue;
        // Once the first audio clip has produced a different document, the following ones use it
        // as already conformed. For a 44100 Hz file in a 48000 Hz session, the first clip causes
        // the conversion and the others share its result.
        const DocumentPtr linked =
            LinkMediaPrivate(each, *linkWith, *linkWith != document, suppressAudioDataNotification);
        if (!linked)
            return false;
        *linkWith = linked;
    }
    UpdateEffectsRackContext();
    SetDocumentExplicitlyDirty();
    return true;
}

// Returns the document the clip really ended up with: the given one, a copy conformed to the
// session's rate, or the audio document belonging to a video. Null means that the clip was not
// linked.
MultitrackDocument::DocumentPtr MultitrackDocument::LinkMediaPrivate(const ClipPtr& clip, const DocumentPtr& document,
                                                                     bool alreadyConformed,
                                                                     bool suppressAudioDataNotification)
{
    if (!clip || !document)
        return nullptr;
    // Lives until the method returns, by whichever path, so it covers the whole change of source.
    const ScStopPlayback stopped(this);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return nullptr;
    DocumentPtr result = document;
    if (dynamic_cast<hbe::AudioClip*>(clip.get())) {
        WaveDocumentPtr wave(dynamic_cast<WaveDocument*>(document.get()));
        // A video document is no WaveDocument, so the cast above gives null and its linked audio
        // document is used instead.
        if (document->GetType() == kVideoDocumentID)
            wave = SessionServices::GetLinkedAudioForVideoDoc(
                boost::intrusive_ptr<VideoDocument>(dynamic_cast<VideoDocument*>(document.get())), true);
        const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
        if (!asset || !audio)
            return nullptr;
        // The rate matters only for a source that is ready and not yet conformed. One still
        // decompressing is linked as it is, and OnAssetDecompressFinished deals with its rate
        // later.
        if (!alreadyConformed && !asset->IsDecompressing() && wave->GetAudioSampleRate() != GetAudioSampleRate()) {
            const WaveDocumentPtr conformed = CreateConformedDocument(wave, clip->GetStartTime());
            if (!conformed)
                return nullptr;
            AssociateConformingDocumentToClip(conformed, clip);
            result = conformed;
        } else {
            const boost::intrusive_ptr<hbe::AudioSourceSequence> source = asset->GetAudioSourceSequence(false);
            if (!source)
                return nullptr;
            // The new source is set before the clip is reported as removed and added again, so the
            // handler for added clips already finds it in place.
            audio->SetTrueAudioSourceSequence(source);
            audio->SetOffline(false, true);
            OnClipRemoved(clip);
            OnAudioSourceSequenceClipAdded(boost::intrusive_ptr<hbe::AudioSourceSequenceClip>(audio), nullptr);
            if (!suppressAudioDataNotification)
                OnClipAudioDataChanged(clip);
            // A rendered stretch is rendered again from the new source, outside the history.
            if (audio->GetStretchParameters().IsAudioAffected()) {
                ClipStretchMap stretch{{AudioClipPtr(audio), audio->GetStretchParameters()}};
                if (const boost::intrusive_ptr<StretchClipsAction> action = CreateStretchClipsAction(this, stretch, {}, false))
                    action->Redo();
            }
            // This is the audio document, which differs from the given one when a video was
            // picked; the caller needs it for the remaining audio clips.
            result = wave;
        }
    } else if (auto* video = dynamic_cast<hbe::VideoClip*>(clip.get())) {
        (void)video;
        const boost::intrusive_ptr<Asset> asset = document->GetAsset();
        const boost::intrusive_ptr<VideoAsset> videoAsset(dynamic_cast<VideoAsset*>(asset.get()));
        // Timing, format and reader are changed on the session's reference video clip, while the
        // clip passed in serves as the key for the document and specifier maps.
        const boost::intrusive_ptr<hbe::VideoClip> reference = GetReferenceVideoClip();
        const boost::intrusive_ptr<hbe::VideoClipTrack> track = sequence->GetVideoTrackGroup()->GetVideoClipTrack(0);
        // A video without frames has nothing to show: the clip stays as it is.
        if (!videoAsset || !videoAsset->GetReader() || !reference || !track)
            return nullptr;
        hbe::VideoFormat format;
        videoAsset->GetVideoFormat(format);
        const int64_t length = VideoLength(videoAsset->GetReader()->GetVideoFrameCount(), format.GetFrameRate(),
                                           GetAudioSampleRate());
        const boost::intrusive_ptr<hbe::ClipMove> trim(new hbe::ClipMove(reference, track));
        // The clip keeps its start and takes the full length of the new video: a start of 96000
        // and 480480 samples of video give an end of 576480.
        trim->newEndTime = reference->GetStartTime() + length;
        sequence->TrimClips({trim});
        track->SetRequestedVideoFormat(format, 0);
        reference->SetVideoFormat(format);
        reference->SetMediaReader(videoAsset->GetReader());
        const auto before = mClipDocuments.find(clip);
        // Read before Set replaces the entry, since the old document could not be found from the
        // clip afterwards. The pointer also keeps that document alive until the test below.
        const DocumentPtr previous = before != mClipDocuments.end() ? before->second : nullptr;
        mClipDocuments.Set(clip, document);
        // The old document is let go only when the last clip using it has moved away, and not when
        // the same document was linked again.
        if (previous && previous != document && mClipDocuments.ClipCount(previous) == 0)
            RemoveReferencedDocument(previous);
        clip->SetOffline(false, true);
        sequence->SetVideoClipUpdated(reference, track);
    } else {
        return nullptr;
    }
    AddReferencedDocument(result);
    mOfflineClipSpecifiers.erase(clip);
    // Sent last, so that listeners see the clip linked, its document referenced and its offline
    // entry gone.
    GetMediaRelinkedSignal()(clip, result);
    return result;
}

// Settles the clips of a document whose audio is now complete: lengths are corrected, then the
// clips are given the audio or a copy conformed to the session's rate.
// TryToFixOfflineClipsFromSampleRateMismatch calls it directly too, so no pending wait may be
// assumed.
void MultitrackDocument::OnAssetDecompressFinished(boost::intrusive_ptr<WaveAsset> asset, bool succeeded,
                                                   int64_t estimatedDuration, int64_t)
{
    if (!asset)
        return;
    // The document waited for, else one the session refers to, else the open one of the asset.
    WaveDocumentPtr document;
    for (const auto& [waiting, time] : mPendingDecompressClips)
        if (waiting && waiting->GetWaveAsset() == asset)
            document = waiting;
    for (const DocumentPtr& referenced : GetReferencedDocuments())
        if (!document && referenced && referenced->GetAsset() == boost::intrusive_ptr<Asset>(asset))
            document = WaveDocumentPtr(dynamic_cast<WaveDocument*>(referenced.get()));
    if (!document) {
        const DocumentManager& manager = DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd() && !document; ++it)
            if ((*it)->GetAsset() == boost::intrusive_ptr<Asset>(asset))
                document = WaveDocumentPtr(dynamic_cast<WaveDocument*>(it->get()));
    }
    if (!document)
        return;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = asset->GetAudioSourceSequence(false);
    const int64_t duration = source ? source->GetDuration() : 0;
    // Taken as a list now, because the conforming step below moves clips away from this document.
    const ClipList clips = GetClipsForDocument(document);
    // Clips still of the estimated length were never trimmed: they take the real one.
    ClipList fixed;
    hbe::MultitrackSequence::ClipMoveList moves;
    for (const ClipPtr& clip : clips) {
        const bool isVideo = dynamic_cast<hbe::VideoClip*>(clip.get()) != nullptr;
        // A failed decompression says nothing about the video, so video clips keep their length.
        if (isVideo && !succeeded)
            continue;
        // With an estimate of 480000 and a real duration of 479232, a clip from 1000 to 481000 now
        // ends at 480232. A clip the user trimmed to 240000 does not match the estimate and stays.
        if (clip->GetEndTime() - clip->GetStartTime() == estimatedDuration) {
            // Noted even when the estimate was exact and no move is needed, because the conversion
            // to the session's rate below must still scale this clip.
            fixed.push_back(clip);
            if (clip->GetStartTime() + duration != clip->GetEndTime() && sequence) {
                const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, sequence->TrackForClip(clip)));
                move->newEndTime = clip->GetStartTime() + duration;
                moves.push_back(move);
            }
        }
        if (auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get()))
            audio->SetConformingEstimatedDuration(0);
    }
    if (sequence && !moves.empty())
        sequence->TrimClips(moves);
    // Held: erasing the connection may drop the last other reference.
    const WaveDocumentPtr held = document;
    // Both waiting entries go before the early returns below, so the document can be waited for
    // again whichever way this ends.
    mDecompressConnections.erase(held);
    mPendingDecompressClips.erase(held);
    const int documentRate = held->GetAudioSampleRate();
    // With equal rates the clips can play the document directly, and the lengths set above are
    // already right.
    if (documentRate == GetAudioSampleRate()) {
        AssignClipsToWaveDocument(held);
        return;
    }
    if (clips.empty())
        return;
    // Runs the handler that ConnectToDocument hooks to the busy signal, as if the document had
    // just become idle.
    OnClipBusyStateChanged(held, false);
    WaveDocumentPtr conformed;
    bool madeOne = false;
    for (const ClipPtr& clip : clips) {
        if (dynamic_cast<hbe::VideoClip*>(clip.get()))
            continue;
        // The flag records that a conversion was tried, which a null result alone would not show.
        // The clips share one conversion, begun with the start time of the first clip that is not
        // video.
        if (!madeOne) {
            conformed = CreateConformedDocument(held, clip->GetStartTime());
            madeOne = true;
        }
        AssociateConformingDocumentToClip(conformed, clip);
    }
    // Only the untrimmed clips take the file's length at the session's rate: a trim stays.
    if (!fixed.empty() && sequence && documentRate > 0) {
        hbe::MultitrackSequence::ClipMoveList scaled;
        // Converts the duration from the file's rate to the session's: 441000 samples at 44100 Hz
        // last 10 seconds, which makes 480000 at 48000 Hz. This replaces the end set by the
        // earlier trim, which counted in the file's samples.
        const double length = double(GetAudioSampleRate()) * (double(duration) / double(documentRate));
        for (const ClipPtr& clip : fixed) {
            const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, sequence->TrackForClip(clip)));
            move->newEndTime = clip->GetStartTime() + int64_t(length);
            scaled.push_back(move);
        }
        sequence->TrimClips(scaled);
    }
    if (conformed)
        AddReferencedDocument(conformed);
    // Checked after the clips have been given the conformed copy. A document with video stays
    // referenced even when no clip is counted for it.
    if (!held->HasVideo() && mClipDocuments.ClipCount(held) == 0)
        RemoveReferencedDocument(held);
}

// Handles offline clips whose source is at hand but has another rate than the session, by sending
// each such source through the same steps as a finished decompression.
void MultitrackDocument::TryToFixOfflineClipsFromSampleRateMismatch()
{
    std::vector<WaveDocumentPtr> mismatched;
    for (const auto& [clip, document] : mClipDocuments) {
        if (!clip->IsOffline())
            continue;
        WaveDocumentPtr wave(dynamic_cast<WaveDocument*>(document.get()));
        // A clip without a waveform document may still have its source open elsewhere; the content
        // ID it kept while offline finds it.
        if (!wave)
            wave = SessionServices::GetWaveDocumentForAudioSourceSequenceID(clip->GetOfflineContentID());
        if (!wave || wave->GetAudioSampleRate() == GetAudioSampleRate())
            continue;
        // Peak files may go on being built meanwhile; any other job is waited for.
        if (wave->IsBusyDirectly() && wave->GetBusyType() != kBusyType_GeneratingDisplay)
            continue;
        // Many clips may play one file, and it must be conformed only once.
        if (std::find(mismatched.begin(), mismatched.end(), wave) == mismatched.end())
            mismatched.push_back(wave);
    }
    // A separate pass, because OnAssetDecompressFinished changes the clip map that the loop above
    // walks.
    for (const WaveDocumentPtr& wave : mismatched) {
        const boost::intrusive_ptr<WaveAsset> asset = wave->GetWaveAsset();
        // The asset's own duration stands in for the estimate, so a clip as long as the whole file
        // counts as untrimmed and is scaled, while a trimmed one keeps its length.
        if (asset)
            OnAssetDecompressFinished(asset, true, asset->GetDuration(), asset->GetDuration());
    }
}

void MultitrackDocument::SetUnreferencedFiles(const SpecifierList& files) { mUnreferencedFiles = files; }

// Missing files are kept in a list of their own and are not part of this count.
uint32_t MultitrackDocument::GetUnreferencedFilesCount() const { return uint32_t(mUnreferencedFiles.size()); }

void MultitrackDocument::SetMissingUnreferencedFiles(const SpecifierList& files) { mMissingUnreferencedFiles = files; }

void MultitrackDocument::GetMissingUnreferencedFiles(SpecifierList& files) const { files = mMissingUnreferencedFiles; }

} // namespace app
