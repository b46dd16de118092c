// Creation and destruction of a session document, its forwarding queries, session settings and
// state getters, and its signals.

#include "Multitrack/Document/MultitrackDocument.h"

#include <cmath>
#include <utility>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionUIState.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/TrackMixdownOperation.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app {

// --- creation

boost::intrusive_ptr<MultitrackDocument> MultitrackDocument::Create(const boost::intrusive_ptr<AssetSpecifier>& specifier)
{
    return new MultitrackDocument(specifier);
}

// Builds a session in steps: the constructor makes the asset, then come the recording helper, the
// folders, the tracks with a selection, and the effect hosts. When the asset has no sequence the
// document is returned without those later steps, not as null, so a caller that needs a sequence
// must test for one.
boost::intrusive_ptr<MultitrackDocument>
MultitrackDocument::CreateNew(const boost::intrusive_ptr<AssetSpecifier>& specifier, int sampleRate,
                              const std::vector<zvmediatypes::AudioChannelDescription>& channels, bool addDefaultTracks)
{
    boost::intrusive_ptr<MultitrackDocument> document(new MultitrackDocument(specifier, sampleRate, channels));
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document->GetMultitrackSequence();
    if (!sequence)
        return document;
    document->mRecordingHelper = new RecordingHelper(sequence);
    // SetBitDepth on the document passes the depth on only to a helper that exists, so the depth
    // held so far has to be handed over here.
    document->mRecordingHelper->SetBitDepth(document->mBitDepth);
    // A specifier that is null or has an empty path skips this step, and the folders stay unset as
    // they do for a path that throws.
    if (specifier && !specifier->GetPath().empty()) {
        try {
            const zvcore::filesupport::Dir folder = zvcore::filesupport::File(specifier->GetPath()).Parent();
            document->SetDirectories(folder, folder.GetName());
        } catch (const zvcore::filesupport::file_exception&) {
            // A path that names no file leaves the folders unset.
        }
    }
    if (addDefaultTracks)
        document->AddDefaultTracks();
    // Comes after the default tracks, so that a session made with them already has tracks to
    // select from.
    document->EnsureTrackSelected();
    // Effects on the master and the metronome ask the session for time, tempo and transport.
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    if (const boost::intrusive_ptr<hbe::MasterTrack> master = group->GetMasterTrack())
        master->GetAudioHvCompRack()->SetAudioFilterHost(document.get());
    if (const boost::intrusive_ptr<hbe::MetronomeTrack> metronome = group->GetMetronomeTrack())
        metronome->GetAudioHvCompRack()->SetAudioFilterHost(document.get());
    return document;
}

// Hands over a function that makes the asset instead of a finished asset, so the shared
// constructor can make it once the other members exist. Capturing by reference holds because the
// function is called before this constructor returns.
MultitrackDocument::MultitrackDocument(const boost::intrusive_ptr<AssetSpecifier>& specifier)
    : MultitrackDocument([&specifier] { return MultitrackAsset::Create(specifier); })
{
}

// Differs from the constructor above only in the maker: this one creates the asset from a sample
// rate and channels, where the other passes the specifier alone.
MultitrackDocument::MultitrackDocument(const boost::intrusive_ptr<AssetSpecifier>& specifier, int sampleRate,
                                       const std::vector<zvmediatypes::AudioChannelDescription>& channels)
    : MultitrackDocument([&] { return MultitrackAsset::CreateNew(specifier, sampleRate, channels); })
{
}

// The members not set here start as their declarations say.
MultitrackDocument::MultitrackDocument(const AssetMaker& makeAsset)
    : Document(kMultitrackDocumentRecoveryID, kDocumentCreation_None),
      mTrackSelectionManager(new TrackSelectionManager),
      mClipSelectionManager(new ClipSelectionManager),
      mClipGroupManager(new ClipGroupManager),
      mSessionUIState(new session::SessionUIState),
      mClipBusyStateChangedSignal(std::make_unique<MultitrackClipSignal>()),
      mClipChangedConnections([this](ClipPtr clip) { OnClipChanged(std::move(clip)); }),
      mWaveDocumentExportConnections(
          [this](WaveDocumentPtr document, bool success) { OnWaveDocumentExportFinished(std::move(document), success); }),
      mMediaRelinkedSignal(std::make_unique<MultitrackMediaRelinkedSignal>()),
      mTrackMixdownOperationStartedSignal(std::make_unique<MultitrackTrackMixdownSignal>()),
      mTrackMixdownOperationFinishedSignal(std::make_unique<MultitrackTrackMixdownSignal>()),
      mGroupChangedSignal(std::make_unique<MultitrackGroupChangedSignal>()),
      mMetronomeEnabledStateChangedSignal(std::make_unique<MultitrackMetronomeEnabledSignal>()),
      mMetronomeSoundTypeChangedSignal(std::make_unique<MultitrackMetronomeSoundTypeSignal>()),
      mInteractiveClipMoveOrTrimSignal(std::make_unique<MultitrackClipMoveOrTrimSignal>()),
      mMultitrackDocumentChangedSignal(std::make_unique<MultitrackDocumentChangedSignal>()),
      mSessionPropertyChangedSignal(std::make_unique<SessionPropertyChangedSignal>())
{
    InitEffectsRackMode();
    // Made in the body, after the signals, selection managers and connection maps of the list
    // above, so the steps that follow have both the asset and those members. If the maker throws,
    // the members already built are destroyed and no document comes into being.
    mAsset = makeAsset();
    InitConnections();
    NotifyTimeInfoChanged();
    // The qualified name calls the base class's version directly, without virtual dispatch.
    Document::FlushForCrashRecovery();
    // Connected only now, so group selection changes during the steps above do not reach
    // OnGroupsChanged. The handler captures `this`, so the connection must not outlast the
    // document.
    mGroupManagerConnection = mClipGroupManager->mSelectionChangedSignal.connect(
        [this](const std::vector<boost::intrusive_ptr<ClipGroup>>& groups) { OnGroupsChanged(groups); });
    // Loading only fills the two mixing members, so the notification has to follow it.
    LoadMixingOptionsFromPreferences();
    NotifyMixingOptionChanged();
}

// The members go in reverse order: the scoped connections first cut what could call back into the
// document, the asset with the sequence last.
MultitrackDocument::~MultitrackDocument() = default;

// --- document queries

const zvcore::utility::Guid& MultitrackDocument::GetType() const { return kMultitrackDocumentID; }
boost::intrusive_ptr<Asset> MultitrackDocument::GetAsset() { return mAsset; }
boost::intrusive_ptr<MultitrackAsset> MultitrackDocument::GetMultitrackAsset() const { return mAsset; }

boost::intrusive_ptr<hbe::MultitrackSequence> MultitrackDocument::GetMultitrackSequence() const
{
    // Null means either no asset or an asset without a sequence; callers that go through here need
    // just one test for both.
    return mAsset ? mAsset->GetMultitrackSequence() : nullptr;
}

// Without an asset the session reads as empty: length zero, and neither audio nor video.
int64_t MultitrackDocument::GetDuration() const { return mAsset ? mAsset->GetDuration() : 0; }
bool MultitrackDocument::HasAudio() const { return mAsset && mAsset->HasAudio(); }
bool MultitrackDocument::HasVideo() const { return mAsset && mAsset->HasVideo(); }

int MultitrackDocument::GetChannelCount() const
{
    if (!mAsset)
        return 0;
    hbe::AudioFormat format;
    mAsset->GetAudioFormat(format);
    return format.GetChannelCount();
}

// Asks the sequence, where GetDuration asks the asset, so the two may differ. Zero when there is
// no sequence.
int64_t MultitrackDocument::GetContentDuration() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    return sequence ? sequence->GetContentDuration() : 0;
}

// --- session settings

void MultitrackDocument::SetBitDepth(pliox::AudioSampleType type)
{
    // Kept in the member even while there is no asset or recording helper; CreateNew reads it when
    // it makes the helper.
    mBitDepth = type;
    if (mAsset)
        mAsset->SetBitDepth(type);
    if (mRecordingHelper)
        mRecordingHelper->SetBitDepth(type);
}

void MultitrackDocument::GetMixingOptions(bool& logarithmic, double& panPower) const
{
    logarithmic = mStereoPanModeLogarithmic;
    panPower = mPanPower;
}

// Accepts both options or neither. A pan power outside about -6 to -2 makes the preferences
// replace the logarithmic flag as well: -4.5 is kept with the flag given, while 0 or -7 drops
// both. The limits lie slightly outside -6 and -2, so those two values themselves pass.
void MultitrackDocument::SetMixingOptions(bool logarithmic, double panPower)
{
    mStereoPanModeLogarithmic = logarithmic;
    mPanPower = panPower;
    // Written so that a power that is not a number fails too and never reaches the mixer.
    if (!(panPower >= -6.000000953674316 && panPower <= -1.9999899864196777))
        LoadMixingOptionsFromPreferences();
    // Called once on either path, when the members hold their final values.
    NotifyMixingOptionChanged();
}

void MultitrackDocument::LoadMixingOptionsFromPreferences()
{
    const ApplicationSettings& settings = ApplicationSettings::Get();
    // Each member gets its default before the preference is read, so the default stands wherever
    // GetValue writes nothing. For the same reason no value from an earlier call survives a
    // reload.
    mStereoPanModeLogarithmic = false;
    settings.GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_StereoPanModeLogarithmic,
                            mStereoPanModeLogarithmic, ApplicationSettings::ApplicationSettingsFile);
    mPanPower = -3.0;
    settings.GetValue<double>(kSection_RootPrefsMultitrack, kPref_Multitrack_PanPower, mPanPower,
                              ApplicationSettings::ApplicationSettingsFile);
    // Catches NaN and both infinities here, because the range test in SetMixingOptions comes
    // before the load and does not see the loaded value.
    if (!std::isfinite(mPanPower))
        mPanPower = -3.0;
}

// --- device ports

zvaudiodevice::PortList MultitrackDocument::GetPortList(bool input) const
{
    // Once mNullDeviceInfo is filled, the session answers with the ports recorded there and the
    // audio device layer is not asked.
    if (mNullDeviceInfo.IsEmpty())
        return zvaudiodevice::GetPortList(input, true);
    return input ? mNullDeviceInfo.inputPorts : mNullDeviceInfo.outputPorts;
}

// --- clips and their documents

MultitrackDocument::ClipList MultitrackDocument::GetClipsForDocument(const boost::intrusive_ptr<Document>& document) const
{
    ClipList clips;
    // Returning early keeps a null argument from matching entries whose document is null.
    if (!document)
        return clips;
    // The entries lead from clip to document, so the reverse lookup has to walk them all. Several
    // clips may play the same document, and each of them is returned.
    for (const auto& [clip, source] : mClipDocuments)
        if (source == document)
            clips.push_back(clip);
    return clips;
}

// --- selections

boost::intrusive_ptr<MultitrackDocument::TrackSelectionManager> MultitrackDocument::GetTrackSelectionManager() const
{
    // The caller shares ownership of the manager, so holding the pointer can keep it alive after
    // the document is gone; the same goes for the two getters below.
    return mTrackSelectionManager;
}

boost::intrusive_ptr<MultitrackDocument::ClipSelectionManager> MultitrackDocument::GetClipSelectionManager() const
{
    return mClipSelectionManager;
}

boost::intrusive_ptr<MultitrackDocument::ClipGroupManager> MultitrackDocument::GetClipGroupManager() const
{
    return mClipGroupManager;
}

// --- signals

MultitrackClipSignal& MultitrackDocument::GetClipBusyStateChangedSignal() { return *mClipBusyStateChangedSignal; }
// The document owns its signals through unique_ptr, so a reference from these getters is valid
// only while the document lives. Callers that keep one longer than a call must hold the document
// too.
MultitrackMediaRelinkedSignal& MultitrackDocument::GetMediaRelinkedSignal() { return *mMediaRelinkedSignal; }
MultitrackTrackMixdownSignal& MultitrackDocument::GetTrackMixdownOperationStartedSignal()
{
    return *mTrackMixdownOperationStartedSignal;
}

MultitrackTrackMixdownSignal& MultitrackDocument::GetTrackMixdownOperationFinishedSignal()
{
    return *mTrackMixdownOperationFinishedSignal;
}

MultitrackGroupChangedSignal& MultitrackDocument::GetGroupChangedSignal() { return *mGroupChangedSignal; }

MultitrackMetronomeEnabledSignal& MultitrackDocument::GetMetronomeEnabledStateChangedSignal()
{
    return *mMetronomeEnabledStateChangedSignal;
}

MultitrackMetronomeSoundTypeSignal& MultitrackDocument::GetMetronomeSoundTypeChangedSignal()
{
    return *mMetronomeSoundTypeChangedSignal;
}

MultitrackClipMoveOrTrimSignal& MultitrackDocument::GetInteractiveClipMoveOrTrimSignal()
{
    return *mInteractiveClipMoveOrTrimSignal;
}

MultitrackDocumentChangedSignal& MultitrackDocument::GetMultitrackDocumentChangedSignal()
{
    return *mMultitrackDocumentChangedSignal;
}

// Returns after the connected handlers have run. An exception from one of them passes to the
// caller and leaves the later handlers uncalled.
void MultitrackDocument::SendOutMultitrackDocumentChangedSignal() { (*mMultitrackDocumentChangedSignal)(); }

} // namespace app
