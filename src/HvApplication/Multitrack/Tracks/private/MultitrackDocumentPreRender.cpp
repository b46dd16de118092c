// Track pre-renders: a track whose rack is rendered ahead plays a file instead of its clips. The
// file is rendered once the track has been quiet for a second, when the disk has room for it.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <string>

#include "Document/DocumentManager.h"
#include "Document/FileNameUtils.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PathUtils.h"
#include "hbe/PreRenderState.h"
#include "hbe/TrackMixdownOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/utility/HighPrecisionTime.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

using ClipTrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
using PlayerPtr = boost::intrusive_ptr<zvplayer::Player>;

/// A track is rendered only after this long without a change.
constexpr double kQuietSeconds = 1.0;

bool PlayerRecords(const PlayerPtr& player) { return player && (player->IsRecording() || player->IsRecordPending()); }
bool PlayerRuns(const PlayerPtr& player) { return player && (player->IsPlaying() || player->IsStartPending()); }

/// Automation that writes while playing changes the track as it plays.
bool WritesAutomation(const hbe::AudioTrack& track)
{
    switch (track.GetAutomationMode()) {
    case hbe::kAutomationMode_Write:
    case hbe::kAutomationMode_Latch:
    case hbe::kAutomationMode_Touch:
        return true;
    default:
        return false;
    }
}

/// The bytes lacking on the folder's disk for `needed` more, besides what every open session's
/// pre-renders still write, with 5 percent to spare. A negative need counts as none.
int64_t MissingBytes(int64_t needed, const zvcore::filesupport::Dir& folder)
{
    uint64_t total = uint64_t(std::max<int64_t>(needed, 0));
    const DocumentManager& manager = DocumentManager::Get();
    for (auto document = manager.DocumentBegin(); document != manager.DocumentEnd(); ++document)
        if (const auto* session = dynamic_cast<const MultitrackDocument*>(document->get()))
            total += uint64_t(std::max<int64_t>(session->GetPreRenderQueuedBytes(), 0));
    total = total * 105 / 100;
    const uint64_t free = hbe::pathutils::GetFreeSpaceFromPath(folder.FullPath());
    return total > free ? int64_t(total - free) : 0;
}

/// A file name from a track name: one that cannot stand as a name becomes "_".
zvcore::UTF16String FileNameOf(const zvcore::UTF16String& trackName)
{
    if (trackName.empty() || trackName == u"." || trackName == u"..")
        return u"_";
    return trackName;
}

/// Pauses a running player for a file swap and brings it back when it goes.
class RestartAfterSwap {
public:
    explicit RestartAfterSwap(PlayerPtr player) : player_(std::move(player)) {}
    ~RestartAfterSwap()
    {
        if (stopped_)
            player_->Restart();
    }
    RestartAfterSwap(const RestartAfterSwap&) = delete;
    RestartAfterSwap& operator=(const RestartAfterSwap&) = delete;

    void Stop()
    {
        if (!stopped_ && PlayerRuns(player_))
            stopped_ = player_->StopForRestart(true);
    }

private:
    PlayerPtr player_;
    bool stopped_ = false;
};

} // namespace

void MultitrackDocument::UpdateTrackPreRenders(int64_t& missing)
{
    missing = 0;
    const PlayerPtr player = GetPlayer();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (PlayerRecords(player) || !sequence)
        return;
    RestartAfterSwap swap(player);
    const uint64_t now = zvcore::utility::HighPrecisionTime::GetTickCount();
    const bool sourcesBusy = IsAnyReferencedAssetBusy();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    // Copied: a render may change the group's tracks' state as it goes.
    const std::vector<ClipTrackPtr> tracks(group->AudioClipTrackBegin(), group->AudioClipTrackEnd());
    for (const ClipTrackPtr& track : tracks) {
        if (track->GetAudioHvCompRack()->HasEffectsWithSideChain())
            continue;
        const boost::intrusive_ptr<hbe::PreRenderState> state = track->GetPreRenderState();
        if (!state || !state->GetMode() || !track->GetPreRenderDirtyState() || track->IsArmedForRecord())
            continue;
        if (track->GetPreRenderedFile())
            swap.Stop();
        const double quiet =
            zvcore::utility::HighPrecisionTime::ConvertTimeStampToSeconds(int64_t(now - track->GetDirtyTimeStamp()));
        if (quiet > kQuietSeconds && !sourcesBusy) {
            if (PlayerRuns(player) && WritesAutomation(*track))
                continue;
            int64_t lacking = 0;
            PreRenderTrack(track, lacking);
            missing += lacking;
        } else {
            // Not played while stale.
            ClearPreRenderedTrack(track);
        }
    }
}

void MultitrackDocument::PreRenderTrack(const ClipTrackPtr& track, int64_t& missing)
{
    missing = 0;
    if (!track)
        return;
    if (PlayerRecords(GetPlayer())) {
        track->SetPreRenderDirtyState(true);
        return;
    }
    if (track->GetAudioHvCompRack()->HasEffectsWithSideChain())
        return;
    if (!mRenderedFilesDir.Exists())
        mRenderedFilesDir.Create();
    if (track->Empty()) {
        track->SetPreRenderDirtyState(false);
        ClearPreRenderedTrack(track);
        return;
    }
    const hbe::AudioFormat& format = track->GetAudioFormat();
    int64_t start = 0, end = 0, offset = 0;
    const int64_t frames =
        hbe::TrackMixdownOperation::GetBoundsInfo(track, format.GetSampleRate(), start, end, offset, true);
    missing = MissingBytes(frames * format.GetSampleAlignment(), mRenderedFilesDir);
    if (missing > 0) {
        // The host tells the user what is lacking; the track waits, switched off.
        track->SetPreRenderDirtyState(true);
        track->GetPreRenderState()->RequestSetMode(false);
        return;
    }
    track->SetPreRenderDirtyState(false);
    ClearPreRenderedTrack(track);
    zvcore::filesupport::File file;
    if (!MakeRenderFile(FileNameOf(track->GetName()), file))
        return;
    const zvcore::UTF16String description =
        GetLocString("$$$/app/MultitrackDocument/PreRenderTrackDescription=Pre-render Track...");
    const boost::intrusive_ptr<hbe::TrackMixdownOperation> operation(
        new hbe::TrackMixdownOperation(description, description, track, file, true, true));
    operation->ConnectToProcessingFinishedSignal(
        GuardedByDocument([this](AsyncOperationPtr ended) { OnTrackPreRenderComplete(std::move(ended)); }), 50);
    if (!hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal))
        return;
    mTrackPreRenderOperations.push_back(operation);
    (*mTrackMixdownOperationStartedSignal)(operation);
}

bool MultitrackDocument::MakeRenderFile(const zvcore::UTF16String& name, zvcore::filesupport::File& file) const
{
    // A render under way has not written its file yet: its name counts as taken all the same.
    const auto inUse = [this](const zvcore::filesupport::File& candidate) {
        for (const boost::intrusive_ptr<hbe::TrackMixdownOperation>& operation : mTrackPreRenderOperations)
            if (operation && operation->GetFile().FullPath() == candidate.FullPath())
                return true;
        return false;
    };
    for (int n = 0; n < 10000; ++n) {
        const zvcore::UTF16String stem = n == 0 ? name : name + u"_" + zvcore::AsciiToUTF16(std::to_string(n));
        zvcore::filesupport::File candidate;
        if (!CreateUniqueFile(mRenderedFilesDir, stem, u".wav", candidate, true))
            return false;
        if (!inUse(candidate)) {
            file = candidate;
            return true;
        }
    }
    return false;
}

void MultitrackDocument::OnTrackPreRenderComplete(boost::intrusive_ptr<hbe::AsyncOperation> ended)
{
    const boost::intrusive_ptr<hbe::TrackMixdownOperation> operation(
        dynamic_cast<hbe::TrackMixdownOperation*>(ended.get()));
    if (!operation)
        return;
    RestartAfterSwap swap(GetPlayer());
    if (operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        operation->DeleteFileW();
    } else if (const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = operation->GetRenderedFile()) {
        swap.Stop();
        // The file goes from disk with its last holder.
        file->SetAutoDeleteFileOnDisk(true);
        if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence())
            sequence->SetPreRenderedFile(operation->GetAudioClipTrack(), file);
    }
    mTrackPreRenderOperations.erase(
        std::remove(mTrackPreRenderOperations.begin(), mTrackPreRenderOperations.end(), operation),
        mTrackPreRenderOperations.end());
    (*mTrackMixdownOperationFinishedSignal)(operation);
}

boost::intrusive_ptr<hbe::TrackMixdownOperation>
MultitrackDocument::GetTrackMixdownOperationForTrack(const ClipTrackPtr& track) const
{
    for (const boost::intrusive_ptr<hbe::TrackMixdownOperation>& operation : mTrackPreRenderOperations)
        if (operation && track && operation->GetAudioClipTrack() == track)
            return operation;
    return nullptr;
}

} // namespace app
