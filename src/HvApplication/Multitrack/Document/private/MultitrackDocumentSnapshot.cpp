// The session describing itself into the session records through the edit-session interface:
// files, devices, tracks with their clips, components, keyframes, racks and sends, markers, clip
// groups, the metronome, metadata, mixing options and properties. Saves, auto-saves, backups and
// exports all start here; the document never writes a file itself.
//
// Auto-save runs this on the main thread, so every track, clip, component and keyframe is visited
// once: file numbers and clip places are looked up in maps built once per call, keyframes are read
// from the arrays of the containers' curves (no copy, no walk of their trees), and nothing of the session is made on the way (a
// clip without a rack keeps none).

#include <optional>

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionRecords/SessionInfo.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioEffectCompGroup.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PreRenderState.h"
#include "hbe/PropertyList.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hsdk/InterfacePtr.h"
#include "hses/EditInterfaces.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterProxy.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/proplist/PropListUtils.h"

namespace app {

namespace {

template <class T>
using Edit = hsdk::InterfacePtr<T>;

// Stands for "no file" in SnapshotFileID and for "no crossfade partner" in GetTrackInfos. File
// numbers and clip indices count up from 0, so 0 could not serve as the empty value.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;
const zvcore::UTF16String kPref_ReferenceAllOpenAudioFiles = u"ReferenceAllOpenAudioFiles";

/// The record's number for a sample type: 8, 16, 24 or 32 bits, 0 for any other.
uint32_t BitDepthOf(pliox::AudioSampleType type)
{
    switch (type) {
    case pliox::kAudioSampleType_8Bit:
        return 8;
    case pliox::kAudioSampleType_16Bit:
        return 16;
    case pliox::kAudioSampleType_24Bit:
        return 24;
    case pliox::kAudioSampleType_32BitFloat:
        return 32;
    default:
        return 0;
    }
}

/// The five entities of XML text back to their characters; anything else stays as it is.
std::string DecodeXmlEntities(const std::string& text)
{
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // An entity shrinks to one character and other text is copied as it is, so the result is never
    // longer than the input.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&')
            for (const auto& [entity, character] : kEntities)
                if (text.compare(i, entity.size(), entity) == 0) {
                    out.push_back(character);
                    // Skipping the whole entity makes this a single pass: "&amp;lt;" becomes
                    // "&lt;" and not "<", because the character just produced is not looked at
                    // again.
                    i += entity.size();
                    replaced = true;
                    break;
                }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

/// A component's kind and values into a component record under the identity and switch given,
/// with every parameter's keyframes shifted by `offset` (a looping clip's in-point reduction).
void WriteComponentAs(const hbe::AudioComponent& component, const zvcore::utility::Guid& guid, bool bypass,
                      hses::IEditAudioComponent& edit, int64_t offset)
{
    edit.SetComponentGuid(guid.AsText().data());
    edit.SetComponentID(component.GetIdentifier().c_str());
    edit.SetDisplayName(component.GetDisplayName().c_str());
    // The model keeps a bypass switch and the record an enabled one, so the value is turned round
    // here.
    edit.SetEnabled(!bypass);
    // Read through without references: nothing here changes the model.
    const hbe::AudioParams* params = component.PeekAudioParams();
    // A component without parameters still leaves its identity, name and switch in the record.
    if (!params)
        return;
    for (unsigned index = 0; index < params->GetNumParams(); ++index) {
        const hbe::AudioParam* param = params->PeekAudioParam(int(index));
        if (!param)
            continue;
        // The current value is written even for a parameter with keyframes; the two are stored
        // side by side. The index in the parameter list is the key for the value, the name and the
        // keyframes alike.
        edit.SetParameterValue(index, component.GetParam(int(index)));
        edit.SetParameterSafeDuringWrite(index, param->IsSafeDuringWrite());
        edit.SetParameterName(index, param->GetName().c_str());
        if (!param->CanAutomate())
            continue;
        const hvc::KeyframeCurve& curve = param->GetKeyframeContainer().PeekCurve();
        // The keyframe list is asked for after this test, so a parameter without automation never
        // requests one from the record.
        if (curve.IsEmpty())
            continue;
        const Edit<hses::IEditKeyframeList> keyframes(edit.GetParameterKeyframes(index));
        if (!keyframes)
            continue;
        keyframes->SetSplinesEnabled(curve.AreSplinesEnabled());
        // Only the time is shifted; value and flags pass unchanged. With an offset of -2000 a
        // keyframe at 2500 is written at 500.
        for (size_t k = 0; k < curve.GetKeyframeCount(); ++k)
            keyframes->AddKeyframe(curve.GetKeyframeValue(k), curve.GetKeyframeTime(k) + offset,
                                   curve.GetKeyframeFirstFlag(k) ? 1 : 0, curve.GetKeyframeSecondFlag(k) ? 1 : 0);
    }
}

/// A back-end component into a component record: identity, switch, and every parameter with its
/// keyframes shifted by `offset`.
void WriteComponent(const hbe::AudioComponent* component, hses::IEditAudioComponent* edit, int64_t offset)
{
    const Edit<hses::IEditAudioComponent> hold(edit);
    // If either pointer is null nothing is written, so callers can pass on the result of a Peek or
    // Get call without testing it first.
    if (component && edit)
        WriteComponentAs(*component, component->GetGuid(), component->GetBypass(), *edit, offset);
}

/// A track's fader, mute or output stage into its record; one not made yet as it would be made,
/// from the identity and switch the track keeps, without making one.
void WriteMixerStage(const hbe::AudioTrack& track, hbe::AudioTrack::MixerStage stage, hses::IEditAudioComponent* edit)
{
    // A stage that exists is written with its own values. The offset is 0 here and below, because
    // track automation is not tied to the in-point of a clip.
    if (const hbe::AudioComponent* made = track.PeekMixerStage(stage)) {
        WriteComponent(made, edit, 0);
        return;
    }
    const Edit<hses::IEditAudioComponent> hold(edit);
    // The shared kind object supplies the identifier, names and parameter values, while the GUID
    // and bypass come from the track. Taking the GUID from the kind instead would give the same
    // one to this stage on different tracks.
    if (const hbe::AudioComponent* kind = hbe::AudioTrack::GetMixerStageKind(stage); kind && edit)
        WriteComponentAs(*kind, track.GetMixerStageGuid(stage), track.GetMixerStageBypass(stage), *edit, 0);
}

/// Whether a parameter of the component has keyframes that drive it.
bool HasAutomation(const hbe::AudioComponent* component)
{
    // A null component counts as not automated. The CanAutomate test matches the one in
    // WriteComponentAs, so keyframes that would not be written do not make a component count as
    // automated either.
    const hbe::AudioParams* params = component ? component->PeekAudioParams() : nullptr;
    if (!params)
        return false;
    for (unsigned index = 0; index < params->GetNumParams(); ++index)
        if (const hbe::AudioParam* param = params->PeekAudioParam(int(index)))
            if (param->CanAutomate() && !param->GetKeyframeContainer().IsEmpty())
                return true;
    return false;
}

/// The effect's current settings in the text form of a property list.
std::string PresetChunkOf(const zvaudiofilterhost::AudioFilter& filter)
{
    zvcore::proplist::PropList list;
    // The settings go through a PresetData built on `list`, which is then turned into text.
    // GetEffectsRackInfo stores that text as the effect's state.
    filter.SaveSettings(*boost::intrusive_ptr<zvaudiofilterhost::PresetData>(new zvaudiofilterhost::PresetData(list)));
    std::string text;
    zvcore::proplist::utils::WritePropList(list, text);
    return text;
}

/// The clip's own settings as JSON, the form a session reads them back in; empty when it keeps
/// none.
zvcore::UTF16String SerializedPropertiesOf(const hbe::Clip& clip)
{
    const hbe::PropertyList* properties = clip.PeekPropertyList();
    // An empty list gives an empty string rather than the JSON of an empty object, and
    // GetTrackInfos uses that to leave the properties record out.
    if (properties->IsEmpty())
        return {};
    return zvcore::UTF8to16(properties->GetPropertiesAsJson());
}

/// The common fields of a track (video or audio).
template <class TrackEdit>
void WriteCommonTrackFields(const hbe::Track& track, bool selected, TrackEdit& edit)
{
    // Serves both the video and the audio track records; any record type with these setters fits.
    // The selection state is passed in because it belongs to the document's selection manager and
    // not to the track.
    edit.SetIndex(uint32_t(track.GetIndex()));
    edit.SetSelected(selected);
    edit.SetName(track.GetName().c_str());
    edit.SetHeight(uint32_t(track.GetHeight()));
    edit.SetHue(track.GetHue());
    edit.SetMinimized(track.IsMinimized());
}

/// The common fields of a clip but the file and the in-point, which depend on the session.
template <class ClipEdit>
void WriteCommonClipFields(const hbe::Clip& clip, bool selected, ClipEdit& edit)
{
    // The file number needs the snapshot's maps and the in-point may be reduced for a looping
    // clip, so GetTrackInfos sets both itself just before calling this.
    edit.SetDuration(clip.GetDuration());
    edit.SetStartTime(clip.GetStartTime());
    edit.SetHue(clip.GetHue());
    edit.SetName(clip.GetName().c_str());
    edit.SetOffline(clip.IsOffline());
    edit.SetSelected(selected);
    edit.SetZOrder(uint32_t(clip.GetZOrder()));
    edit.SetLockedInTime(clip.IsLockedInTime());
}

void WriteFade(const hbe::FadeParams& fade, hses::IEditFade* edit)
{
    const Edit<hses::IEditFade> hold(edit);
    if (!edit)
        return;
    // Both flags are stored inverted: a logarithmic fade without the symmetric link is written as
    // curve type 0 and second-curve flag 1.
    edit->SetStartTime(fade.beginOffset);
    edit->SetEndTime(fade.endOffset);
    // 0 stands for true in both flags.
    edit->SetCurveType(fade.logarithmic ? 0 : 1);
    edit->SetShape(fade.shape);
    edit->SetSecondCurveFlag(fade.symmetricLink ? 0 : 1);
}

/// Mode 1 stays, any other mode is 2; types and qualities 0 and 1 stay, any other is 2.
void WriteStretch(const hbe::StretchParameters& stretch, hses::IEditStretch* edit)
{
    const Edit<hses::IEditStretch> hold(edit);
    if (!edit)
        return;
    // Folds unknown values into 2, so a type of 5 is written as 2. The one caller leaves out clips
    // whose stretch mode is MODE_OFF, so a written mode of 2 does not stand for "off".
    const auto choice = [](uint32_t value) { return value == 0 || value == 1 ? value : 2u; };
    edit->SetMode(stretch.stretchMode == 1 ? 1 : 2);
    edit->SetType(choice(stretch.stretchType));
    edit->SetRatio(stretch.stretchRatio);
    edit->SetPitchAdjustment(stretch.pitchAdjustment);
    edit->SetQuality(choice(stretch.stretchQuality));
    edit->SetTransientSensitivity(stretch.transientSensitivity);
    edit->SetWindowSize(stretch.adaptiveWindowSize);
    edit->SetPreserveFormants(stretch.preserveFormants);
}

} // namespace

/// What one snapshot looks up many times, built once.
struct MultitrackDocument::SnapshotContext {
    /// File numbers by path and by document, as FindFileID picks them.
    std::unordered_map<zvcore::UTF16String, uint32_t> filesByPath;
    // Needed for documents without a path, which filesByPath cannot hold. It is filled in
    // GetFileInfos with the same numbers as the caller's `fileIds`.
    std::map<zvcore::utility::Guid, uint32_t> filesByDocument;
    /// Each clip of a clip container: its track's identifier and its index there. Only the clip
    /// groups read it, so it is filled only when the session has some.
    std::unordered_map<const hbe::Clip*, std::pair<uint32_t, uint32_t>> clipPlaces;
    // Has to be set before GetTrackInfos runs, since that call fills clipPlaces during its walk
    // over the tracks.
    bool withClipPlaces = false;
};

// The steps depend on their order. GetFileInfos numbers the files and fills the maps that
// SnapshotFileID reads for each clip in GetTrackInfos; GetTrackInfos in turn fills the clip places
// that GetClipGroupInfos reads. Moving the tracks before the files would leave the clips without
// file numbers, and moving the groups before the tracks would leave the groups without members.
void MultitrackDocument::GetSessionInfo(boost::intrusive_ptr<session::SessionInfo> info,
                                        hsdk::InterfacePtr<hses::IEditSession> edit,
                                        std::map<zvcore::utility::Guid, unsigned>& fileIds, bool keepDocumentIds,
                                        bool includeMarkersAndXmp, bool includePreRenderedFiles)
{
    // With one of these missing, nothing is written and `fileIds` keeps its old content. The
    // helpers below use the sequence and mAsset without testing them again, so they rely on this
    // check.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!mAsset || !sequence || !info || !edit)
        return;
    // Track identifiers are the keys of the track records, the clip places and the send
    // destinations. They must be unique before the first of these is written, or two tracks would
    // ask for the same record. This step may change the sequence itself.
    sequence->FixDuplicateTrackIDs();

    SnapshotContext context;
    context.withClipPlaces = mClipGroupManager && mClipGroupManager->GetSelectionCount() > 0;
    // The `true` puts document identifiers into the file records whatever keepDocumentIds says.
    // That flag governs the entries of info->files only, which are cleared after the track pass.
    GetFileInfos(*edit, true, fileIds, context);
    GetDeviceInfo(*edit);
    GetTrackInfos(*edit, info->files, includePreRenderedFiles, context);
    if (!keepDocumentIds)
        for (const boost::intrusive_ptr<session::WaveFileInfo>& file : info->files)
            if (file)
                file->documentId = zvcore::utility::Guid();

    edit->SetChannelCount(uint32_t(sequence->GetChannelCount()));
    edit->SetDuration(GetDuration());
    edit->SetBitDepth(BitDepthOf(mBitDepth));
    edit->SetSampleRate(uint32_t(sequence->GetSampleRate()));
    edit->SetSequenceName(sequence->GetName().c_str());
    edit->SetFormatDescription(mAsset->GetFormatDescription().c_str());

    // Leaves both the metadata packet and the markers out when the caller does not want them; the
    // clip groups, metronome and properties below are written either way.
    if (includeMarkersAndXmp) {
        GetXMPMetaData(*edit);
        GetMarkerInfo(*edit);
    }
    GetClipGroupInfos(*edit, context);
    GetMetronomeInfo(*edit, context);
    edit->SetMixingOptions(mStereoPanModeLogarithmic, mPanPower);

    // Properties are bytes: what is not UTF-8, and a NUL that would end the text, become
    // replacement characters.
    const auto text = [](const std::string& bytes) {
        // The NULs are replaced after the conversion because the setters get a bare c_str(), which
        // ends at the first NUL: "a", NUL, "b" would otherwise arrive as "a".
        zvcore::UTF16String converted = zvcore::UTF8to16(bytes);
        std::replace(converted.begin(), converted.end(), u'\0', u'\xFFFD');
        return converted;
    };
    const Edit<hses::IEditProperties> properties(edit->GetProperties());
    if (properties)
        for (const auto& [key, value] : mProperties)
            properties->SetProperty(text(key).c_str(), text(value).c_str());
}

void MultitrackDocument::GetSessionInfo(boost::intrusive_ptr<session::SessionInfo> info,
                                        hsdk::InterfacePtr<hses::IEditSession> edit, bool keepDocumentIds,
                                        bool includeMarkersAndXmp, bool includePreRenderedFiles)
{
    // For callers that have no use for the file numbers; the map is filled and dropped on return.
    std::map<zvcore::utility::Guid, unsigned> fileIds;
    GetSessionInfo(std::move(info), std::move(edit), fileIds, keepDocumentIds, includeMarkersAndXmp,
                   includePreRenderedFiles);
}

zvcore::UTF16String MultitrackDocument::GetDeviceUID(bool input) const
{
    // The remembered device information wins over the device in use, so a session that carries it
    // writes those identifiers back. With neither, the result is an empty string.
    if (!mNullDeviceInfo.IsEmpty())
        return input ? mNullDeviceInfo.inputDeviceID : mNullDeviceInfo.outputDeviceID;
    const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice();
    return device ? device->GetUID(input) : zvcore::UTF16String();
}

// Gives each file its number and records it in three places: `fileIds` for the caller, and the two
// maps of the context for SnapshotFileID. Documents come first and missing files of offline clips
// after them, in one running count.
void MultitrackDocument::GetFileInfos(hses::IEditSession& edit, bool writeDocumentIds,
                                      std::map<zvcore::utility::Guid, unsigned>& fileIds,
                                      SnapshotContext& context) const
{
    fileIds.clear();
    bool referenceAll = false;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsMultitrack, kPref_ReferenceAllOpenAudioFiles, referenceAll,
                                        ApplicationSettings::ApplicationSettingsFile);
    std::vector<DocumentPtr> documents;
    // With the preference on, open wave and video documents are listed even if no clip plays them.
    // Otherwise the list holds just the documents the session refers to.
    if (referenceAll) {
        DocumentManager& manager = DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            if (*it && ((*it)->GetType() == kWaveDocumentID || (*it)->GetType() == kVideoDocumentID))
                documents.push_back(*it);
    } else
        documents = GetReferencedDocuments();

    uint32_t number = 0;
    for (const DocumentPtr& document : documents) {
        const boost::intrusive_ptr<Asset> asset = document ? document->GetAsset() : nullptr;
        // A document without an asset uses up no number: if the second of three has none, the
        // first gets 0 and the third gets 1.
        if (!asset)
            continue;
        const Edit<hses::IEditFileInfo> file(edit.AddFile(number));
        fileIds[document->GetUniqueDocID()] = number;
        // Recorded before the record pointer is tested, so the number stays taken even if no
        // record came back.
        context.filesByDocument.emplace(document->GetUniqueDocID(), number);
        if (file) {
            const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier();
            if (specifier) {
                file->SetPath(specifier->GetPath().c_str());
                // When two documents share a path, emplace keeps the first number, and clips of
                // both then point to the first record. A document without a path is left out here
                // and is found through filesByDocument.
                if (specifier->HasPath())
                    context.filesByPath.emplace(specifier->GetPath(), number);
                // A nil handler identifier means that no reader is known, and the field is left
                // unset rather than filled with zeros.
                if (!specifier->GetPlioxHandlerID().handlerID.IsNil())
                    file->SetImportHandlerID(specifier->GetPlioxHandlerID().handlerID.AsString().c_str());
            }
            file->SetDuration(asset->GetDuration());
            if (writeDocumentIds)
                file->SetDocumentID(document->GetUniqueDocID().AsString().c_str());
            if (specifier && !specifier->GetPrivateSettings().empty())
                file->SetImportSettings(specifier->GetPrivateSettings().c_str());
        }
        ++number;
    }

    // Offline clips whose file is missing: one record per file, for clips still placed, with what
    // was last known of the file (its reader, its settings, its length).
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    for (const auto& [clip, specifier] : mOfflineClipSpecifiers) {
        if (!specifier || !specifier->HasPath() || context.filesByPath.count(specifier->GetPath()) ||
            !sequence->TrackForClip(clip))
            continue;
        const Edit<hses::IEditFileInfo> file(edit.AddFile(number));
        if (file) {
            file->SetPath(specifier->GetPath().c_str());
            if (!specifier->GetPlioxHandlerID().handlerID.IsNil())
                file->SetImportHandlerID(specifier->GetPlioxHandlerID().handlerID.AsString().c_str());
            // The length is set only if it was noted when the clip went offline; otherwise the
            // field is left as the new record has it.
            if (const auto known = mOfflineFileDurations.find(specifier->GetPath()); known != mOfflineFileDurations.end())
                file->SetDuration(known->second);
            if (!specifier->GetPrivateSettings().empty())
                file->SetImportSettings(specifier->GetPrivateSettings().c_str());
        }
        // This entry is what limits the loop to one record per file: a second offline clip with
        // the same path finds it in the test above, is skipped, and later gets the same number
        // from SnapshotFileID. No document identifier is written, as there is no document.
        context.filesByPath.emplace(specifier->GetPath(), number);
        ++number;
    }
}

// The device name fields are given the identifiers from GetDeviceUID. Ports are stored under their
// port identifier with their name, and null ports are skipped.
void MultitrackDocument::GetDeviceInfo(hses::IEditSession& edit) const
{
    edit.SetInputDeviceName(GetDeviceUID(true).c_str());
    edit.SetOutputDeviceName(GetDeviceUID(false).c_str());
    for (const zvaudiodevice::DevicePortPtr& port : GetPortList(true))
        if (port)
            edit.SetInputPort(uint32_t(port->GetPortID()), port->GetName().c_str());
    for (const zvaudiodevice::DevicePortPtr& port : GetPortList(false))
        if (port)
            edit.SetOutputPort(uint32_t(port->GetPortID()), port->GetName().c_str());
}

// Finds the number that GetFileInfos gave to the clip's file, or kNoIndex. It only reads the maps
// of the context, so it gives results only after GetFileInfos has run.
uint32_t MultitrackDocument::SnapshotFileID(const ClipPtr& clip, const SnapshotContext& context) const
{
    // As FindFileID: the path of the clip's document (or of its missing file), else the document.
    const auto found = mClipDocuments.find(clip);
    const DocumentPtr document = found != mClipDocuments.end() ? found->second : nullptr;
    boost::intrusive_ptr<AssetSpecifier> specifier;
    // A document that the session no longer lists as referenced does not supply a path, even if
    // the clip still has an entry for it.
    if (document && ReferencesDocument(document))
        if (const boost::intrusive_ptr<Asset> asset = document->GetAsset())
            specifier = asset->GetAssetSpecifier();
    // The specifier remembered for an offline clip is used only when the document gave none.
    if (!specifier)
        if (const auto offline = mOfflineClipSpecifiers.find(clip); offline != mOfflineClipSpecifiers.end())
            specifier = offline->second;
    if (specifier && specifier->HasPath()) {
        const auto byPath = context.filesByPath.find(specifier->GetPath());
        // Once a path is known it decides alone. A path without a record gives kNoIndex at once,
        // and the document map is not tried.
        return byPath == context.filesByPath.end() ? kNoIndex : byPath->second;
    }
    // Reached only without a usable path, for example with a document that has not been given a
    // file yet.
    if (document) {
        const auto byDocument = context.filesByDocument.find(document->GetUniqueDocID());
        if (byDocument != context.filesByDocument.end())
            return byDocument->second;
    }
    return kNoIndex;
}

// Writes video tracks, audio clip tracks, buses and the master, in that order, each under its
// track identifier. During the walk it also notes the place of each clip for the clip groups when
// the context asks for it.
void MultitrackDocument::GetTrackInfos(hses::IEditSession& edit,
                                       const std::vector<boost::intrusive_ptr<session::WaveFileInfo>>& /*files*/,
                                       bool includePreRenderedFiles, SnapshotContext& context) const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();

    // The in-point of a looping clip is reduced into its source; its keyframes follow.
    // `audio` is the clip as an audio clip, null for any other.
    const auto inPointOf = [](const hbe::Clip& clip, const hbe::AudioClip* audio, int64_t& offset) {
        // The offset is cleared first, so it is 0 on the early returns and the keyframes of such a
        // clip keep their times.
        offset = 0;
        const int64_t inPoint = clip.GetContentInPoint();
        if (!audio || !audio->IsLooped())
            return inPoint;
        // A source without a positive length cannot be reduced into: the remainder below would
        // divide by zero.
        const int64_t length = clip.GetSourceContentDuration();
        if (length <= 0)
            return inPoint;
        // With a length of 1000, an in-point of 2500 becomes 500 with an offset of -2000, and a
        // keyframe at 2600 moves to 600. An in-point of -300 leaves a remainder of -300, since the
        // sign follows the dividend, and is lifted to 700 with an offset of 1000.
        int64_t reduced = inPoint % length;
        if (reduced < 0)
            reduced += length;
        offset = reduced - inPoint;
        return reduced;
    };

    // Video tracks.
    const boost::intrusive_ptr<hbe::VideoTrackGroup> videoGroup = sequence->GetVideoTrackGroup();
    for (auto it = videoGroup->TrackBegin(); it != videoGroup->TrackEnd(); ++it) {
        const auto* track = dynamic_cast<const hbe::VideoClipTrack*>(it->get());
        if (!track)
            continue;
        const Edit<hses::IEditVideoTrack> editTrack(edit.AddVideoTrack(uint32_t(track->GetID())));
        if (!editTrack)
            continue;
        WriteCommonTrackFields(*track, mTrackSelectionManager->IsSelected(*it), *editTrack);
        uint32_t index = 0;
        // The index goes up in the loop header, so a clip skipped by `continue` still uses one.
        // Clip indices are therefore positions on the track, which is what the clip places rely
        // on.
        for (auto clipIt = track->ClipBegin(); clipIt != track->ClipEnd(); ++clipIt, ++index) {
            const ClipPtr& clip = *clipIt;
            if (context.withClipPlaces)
                context.clipPlaces[clip.get()] = {uint32_t(track->GetID()), index};
            const Edit<hses::IEditVideoClip> editClip(editTrack->AddClip(index));
            if (!editClip)
                continue;
            int64_t offset = 0;
            editClip->SetFileID(SnapshotFileID(clip, context));
            // The cast gives null for a clip that is not an audio clip, and its in-point is then
            // kept as it is. The offset is not used further here, because this branch writes no
            // components with keyframes.
            editClip->SetContentInPoint(inPointOf(*clip, dynamic_cast<const hbe::AudioClip*>(clip.get()), offset));
            WriteCommonClipFields(*clip, mClipSelectionManager->IsSelected(clip), *editClip);
            // The frame rate is stored as numerator and denominator, so a rate such as 30000/1001
            // loses nothing to rounding.
            if (const auto* video = dynamic_cast<const hbe::VideoClip*>(clip.get())) {
                const Edit<hses::IEditVideoFormat> format(editClip->GetVideoFormat());
                if (format) {
                    const hbe::VideoFormat& source = video->GetVideoFormat();
                    format->SetFrameRate(source.GetFrameRateNumerator(), source.GetFrameRateDenominator());
                    format->SetPixelType(source.GetPlioxPixelType());
                    format->SetSize(source.GetWidth(), source.GetHeight());
                }
            }
        }
    }

    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();

    // Audio clip tracks.
    for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it) {
        const boost::intrusive_ptr<hbe::AudioClipTrack>& track = *it;
        const Edit<hses::IEditAudioTrack> editTrack(edit.AddAudioTrack(uint32_t(track->GetID())));
        if (!editTrack)
            continue;
        // The caller's wish for pre-rendered files is passed on for clip tracks only; buses, the
        // master and the metronome pass false.
        WriteAudioTrackFields(track, session::kTrackType_AudioClip, includePreRenderedFiles, *editTrack);

        // First pass: the audio clips, numbered among all clips of the track; (clip, index) in
        // clip order, sorted by clip for the partners' look-ups.
        std::vector<std::pair<const hbe::Clip*, uint32_t>> indices;
        // The records are kept until the whole track has been walked. A crossfade partner may come
        // later on the track than the clip that names it, and its index is not known before then.
        std::vector<std::pair<const hbe::AudioClip*, Edit<hses::IEditAudioClip>>> written;
        uint32_t index = 0;
        for (auto clipIt = track->ClipBegin(); clipIt != track->ClipEnd(); ++clipIt, ++index) {
            const ClipPtr& clip = *clipIt;
            if (context.withClipPlaces)
                context.clipPlaces[clip.get()] = {uint32_t(track->GetID()), index};
            const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip.get());
            // A clip that is not an audio clip gets no record here, but it has already used its
            // index and been given its place.
            if (!audio)
                continue;
            Edit<hses::IEditAudioClip> editClip(editTrack->AddClip(index));
            if (!editClip)
                continue;
            // Entered only once the record exists, so a clip without one cannot be named as a
            // crossfade partner.
            indices.emplace_back(audio, index);
            int64_t offset = 0;
            editClip->SetFileID(SnapshotFileID(clip, context));
            // This call sets `offset`, so it has to come before the components and the effects
            // rack, which shift their keyframes by it.
            editClip->SetContentInPoint(inPointOf(*clip, audio, offset));
            WriteCommonClipFields(*clip, mClipSelectionManager->IsSelected(clip), *editClip);
            editClip->SetLooped(audio->IsLooped());
            // A clip without stretching does not ask for a stretch record at all.
            if (audio->GetStretchParameters().stretchMode != hbe::StretchParameters::MODE_OFF)
                WriteStretch(audio->GetStretchParameters(), editClip->GetStretch());
            WriteFade(audio->GetFadeInParams(), editClip->GetFadeIn());
            WriteFade(audio->GetFadeOutParams(), editClip->GetFadeOut());
            editClip->SetAutoCrossfadeAllowed(audio->IsAutoCrossfadeAllowed());
            WriteComponent(audio->PeekVolumeComp(), editClip->GetVolumeComponent(), offset);
            WriteComponent(audio->PeekMuteComp(), editClip->GetMuteComponent(), offset);
            WriteComponent(audio->PeekOutputComp(), editClip->GetOutputComponent(), offset);
            if (const auto* source = dynamic_cast<const hbe::AudioSourceSequenceClip*>(audio)) {
                // The rack function takes a non-const counted pointer, hence the const_cast.
                const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> sourceClip(
                    const_cast<hbe::AudioSourceSequenceClip*>(source));
                GetAudioClipEffectsRackInfo(sourceClip, *editClip, offset);
            }
            for (const auto& [key, value] : audio->GetEditParameters().GetAll())
                editClip->AddPair(key, value);
            for (const int64_t value : audio->GetValueList())
                editClip->AddCrossfadeEntry(value);
            GetAudioClipChannelMapInfo(*audio, *editClip);
            const zvcore::UTF16String properties = SerializedPropertiesOf(*clip);
            // The properties record is requested only when there is text to put into it.
            if (!properties.empty())
                if (const Edit<hses::IEditClipProperties> editProperties(editClip->GetClipProperties()); editProperties)
                    editProperties->SetPropertiesText(properties.c_str());
            written.emplace_back(audio, std::move(editClip));
        }
        // Second pass: crossfade partners by their index on this track. A clip is in a track
        // once, so the first entry of a clip is its only one.
        std::sort(indices.begin(), indices.end());
        // Looks the partner up by binary search over `indices`, which is why the list is sorted by
        // clip just before. The sort order is by address and has no meaning beyond this search.
        // The partner is converted to hbe::Clip first, because the entries hold pointers of that
        // type.
        const auto partnerIndex = [&indices](const hbe::AudioClip* partner) {
            if (!partner)
                return kNoIndex;
            const hbe::Clip* key = partner;
            const auto found = std::lower_bound(indices.begin(), indices.end(), key,
                                                [](const std::pair<const hbe::Clip*, uint32_t>& entry,
                                                   const hbe::Clip* clip) { return entry.first < clip; });
            return found != indices.end() && found->first == key ? found->second : kNoIndex;
        };
        for (const auto& [audio, editClip] : written) {
            // A clip without a partner, or with one that was not written for this track, gets
            // kNoIndex.
            editClip->SetHeadCrossfadePartnerID(partnerIndex(audio->PeekHeadCrossfadeClip()));
            editClip->SetTailCrossfadePartnerID(partnerIndex(audio->PeekTailCrossfadeClip()));
        }
    }

    // Buses, then the master.
    for (auto it = group->TrackBegin(); it != group->TrackEnd(); ++it) {
        const auto* bus = dynamic_cast<hbe::BusTrack*>(it->get());
        // The master is kept out of this loop and written after it, so that it gets its own track
        // type and is not written twice.
        if (!bus || dynamic_cast<hbe::MasterTrack*>(it->get()))
            continue;
        const boost::intrusive_ptr<hbe::AudioTrack> track(const_cast<hbe::BusTrack*>(bus));
        if (const Edit<hses::IEditAudioTrack> editTrack(edit.AddAudioTrack(uint32_t(track->GetID()))); editTrack)
            WriteAudioTrackFields(track, session::kTrackType_Bus, false, *editTrack);
    }
    // A group without a master simply ends without that record.
    if (const boost::intrusive_ptr<hbe::AudioTrack> master = group->GetMasterTrack())
        if (const Edit<hses::IEditAudioTrack> editTrack(edit.AddAudioTrack(uint32_t(master->GetID()))); editTrack)
            WriteAudioTrackFields(master, session::kTrackType_Master, false, *editTrack);
}

// Writes what clip tracks, buses, the master and the metronome track have in common, and the parts
// that depend on the kind. `trackType` goes into the record and decides about the sends, while the
// cast to AudioClipTrack decides about recording, monitoring and pre-rendering.
void MultitrackDocument::WriteAudioTrackFields(const boost::intrusive_ptr<hbe::AudioTrack>& track, uint32_t trackType,
                                               bool includePreRenderedFiles, hses::IEditAudioTrack& edit) const
{
    WriteCommonTrackFields(*track, mTrackSelectionManager->IsSelected(track), edit);
    edit.SetTrackType(trackType);
    edit.SetVisible(track->GetVisible());
    edit.SetAutomationVisible(track->GetAutomationVisibilityState());
    edit.SetAutomationMode(session::RecordAutomationModeOf(uint32_t(track->GetAutomationMode())));
    edit.SetPhaseInverted(track->IsPhaseInverted());
    edit.SetSumToMono(track->IsSumToMono());
    edit.SetChannelCount(uint32_t(track->GetAudioFormat().GetChannelCount()));
    edit.SetSolo(track->IsSolo());
    // Null for a bus, the master or another track without clips; armed and monitoring are then
    // written as false.
    const auto* clipTrack = dynamic_cast<const hbe::AudioClipTrack*>(track.get());
    edit.SetArmedForRecord(clipTrack && clipTrack->IsArmedForRecord());
    edit.SetInputMonitoring(clipTrack && clipTrack->IsInputMonitoring());
    edit.SetSoloSafe(track->IsSoloSafe());
    edit.SetOutputTrackID(uint32_t(track->GetOutputTrackID()));
    // -1 means that no port is remembered. A remembered port wins over the current one: with 3
    // remembered and 0 in use, 3 is written. Input and output are decided separately.
    const int32_t nullInput = track->GetNullPortID(true), nullOutput = track->GetNullPortID(false);
    edit.SetInputPortID(uint32_t(nullInput != -1 ? nullInput : track->GetInputPortID()));
    edit.SetOutputPortID(uint32_t(nullOutput != -1 ? nullOutput : track->GetOutputPortID()));
    // Stages not made yet are written as the track would make them, and stay unmade.
    WriteMixerStage(*track, hbe::AudioTrack::kMixerStage_Fader, edit.GetFaderComponent());
    WriteMixerStage(*track, hbe::AudioTrack::kMixerStage_Mute, edit.GetMuteComponent());
    WriteMixerStage(*track, hbe::AudioTrack::kMixerStage_Output, edit.GetOutputComponent());
    WriteComponent(track->GetEQCompOrFlat().get(), edit.GetEQComponent(), 0);
    // The pre-render state is written for clip tracks whatever the flag says; the flag decides
    // only about the file name.
    if (clipTrack) {
        edit.SetPreRendered(track->GetPreRenderState()->GetMode());
        if (includePreRenderedFiles)
            if (const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = clipTrack->GetPreRenderedFile()) {
                // The name only: the file lies in the session's rendered-files folder.
                std::error_code error;
                const std::filesystem::path path(zvcore::UTF16to8(file->GetVirtualFilename()));
                // The overload with an error code reports a failed look-up as false instead of
                // throwing, so an unreachable file just leaves the name unset.
                if (!path.empty() && std::filesystem::exists(path, error))
                    edit.SetPreRenderFileName(zvcore::UTF8to16(path.filename().string()).c_str());
            }
    }
    GetAudioTrackEffectsRackInfo(track, edit);
    // The master is the one track type written without sends.
    if (trackType != session::kTrackType_Master)
        GetTrackSendInfos(track, edit);
    for (const auto& [key, value] : track->GetEditParameters().GetAll())
        edit.AddChannelPair(key, value);
}

void MultitrackDocument::GetXMPMetaData(hses::IEditSession& edit) const
{
    // The packet goes into the records decoded; the session file's writer escapes it again.
    const boost::intrusive_ptr<Metadata> metadata = mAsset->GetMetadata();
    const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    // A session without a metadata packet leaves the field untouched instead of writing an empty
    // one.
    if (!xmp)
        return;
    std::string packet;
    xmp->GetPayload(packet);
    edit.SetXMPMetadata(zvcore::UTF8to16(DecodeXmlEntities(packet)).c_str());
}

void MultitrackDocument::GetMarkerInfo(hses::IEditSession& edit)
{
    const boost::intrusive_ptr<hbe::MarkerContainer> markers = GetMarkerContainer();
    if (!markers)
        return;
    // Markers go out in the order of the container. AddMarker takes no number, so this order is
    // the only one the records are given.
    for (auto it = markers->MarkerBegin(); it != markers->MarkerEnd(); ++it) {
        const boost::intrusive_ptr<hbe::Marker>& marker = *it;
        const Edit<hses::IEditMarkerInfo> editMarker(edit.AddMarker());
        if (!marker || !editMarker)
            continue;
        editMarker->SetStart(marker->GetStart());
        editMarker->SetLength(marker->GetLength());
        editMarker->SetName(marker->GetName().c_str());
        editMarker->SetDescription(marker->GetDescription(false).c_str());
        // 1 asks for a track marker; every other type is a cue.
        editMarker->SetType(marker->GetMarkerType() == hbe::kMarkerType_Track ? 1 : 0);
    }
}

// Stores a group's members as pairs of track identifier and clip index: the third clip of track 5
// is written as (5, 2). The pairs come from the clip places filled by GetTrackInfos, so this must
// run after it.
void MultitrackDocument::GetClipGroupInfos(hses::IEditSession& edit, const SnapshotContext& context) const
{
    uint32_t number = 0;
    for (const boost::intrusive_ptr<ClipGroup>& group : mClipGroupManager->GetSelection()) {
        // The number goes up even when the group is null or no record comes back, so it matches
        // the group's position in the list.
        const Edit<hses::IEditClipGroup> editGroup(edit.AddClipGroup(number++));
        if (!group || !editGroup)
            continue;
        editGroup->SetHue(group->GetHue());
        editGroup->SetName(group->GetName().c_str());
        for (const ClipPtr& clip : group->GetClips()) {
            const auto place = context.clipPlaces.find(clip.get());
            // A clip that the track walk did not meet has no place and is left out of its group.
            if (place != context.clipPlaces.end())
                editGroup->AddMember(place->second.first, place->second.second);
        }
    }
}

void MultitrackDocument::GetMetronomeInfo(hses::IEditSession& edit, SnapshotContext& /*context*/) const
{
    const Edit<hses::IEditMetronomeInfo> metronome(edit.GetMetronomeInfo());
    if (!metronome)
        return;
    metronome->SetEnabled(GetMetronomeEnabled());
    metronome->SetSoundType(int32_t(GetMetronomeSoundType()));
    const std::vector<hbe::MetronomeBeatType> pattern = GetMetronomePattern();
    // The record takes plain 32-bit integers, so the beat types are copied into a vector of that
    // type, which stays alive across the call.
    std::vector<int32_t> beats(pattern.begin(), pattern.end());
    metronome->SetPattern(beats.data(), uint32_t(beats.size()));
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrack> track = sequence->GetAudioTrackGroup()->GetMetronomeTrack();
    if (!track)
        return;
    // The metronome's track is written with the same function as the others, but into a record
    // obtained from the metronome and not from the session's own tracks.
    if (const Edit<hses::IEditAudioTrack> editTrack(metronome->GetMetronomeTrack()); editTrack)
        WriteAudioTrackFields(track, session::kTrackType_Metronome, false, *editTrack);
}

void MultitrackDocument::GetAudioTrackEffectsRackInfo(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                                      hses::IEditAudioTrack& editTrack) const
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = track->GetAudioHvCompRack();
    // A rack that is still at its defaults is left out, so the record is not asked for a rack at
    // all.
    if (!rack || rack->HasDefaultSettings())
        return;
    if (const Edit<hses::IEditEffectsRack> editRack(editTrack.GetEffectsRack()); editRack)
        GetEffectsRackInfo(rack, *editRack, 0);
}

// Writes the sends of a track that carry information. Skipped sends leave gaps, so each record
// keeps its own index: if only sends 0 and 3 are in use, there are two records, with indices 0 and
// 3.
void MultitrackDocument::GetTrackSendInfos(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                           hses::IEditAudioTrack& editTrack) const
{
    const Edit<hses::IEditSendList> list(editTrack.GetSendList());
    if (!list)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = GetMultitrackSequence()->GetAudioTrackGroup();
    for (int index = 0; index < hbe::AudioTrack::GetMaxSends(); ++index) {
        const boost::intrusive_ptr<hbe::AudioSendComp> send = track->GetAudioSendComp(index);
        // A send that was never made is skipped. For one that exists, all of the conditions below
        // must hold before it counts as untouched, so a single change, such as switching it on, is
        // enough to have it written. The volume is compared exactly with the silent value, so the
        // slightest other level counts as a change.
        if (!send)
            continue;
        // A send nobody touched: feeding nothing, off, post-fader, silent and without automation.
        if (send->GetDestinationTrackID() <= 0 && send->GetBypass() && !send->IsPreFader() &&
            send->GetParam(hbe::AudioSendComp::kVolume) == 1.0e-15f && !HasAutomation(send.get()) &&
            !HasAutomation(send->GetOutputComponent().get()))
            continue;
        const Edit<hses::IEditSend> editSend(list->AddSend());
        if (!editSend)
            continue;
        editSend->SetSendIndex(uint32_t(index));
        editSend->SetDestinationTrackID(uint32_t(send->GetDestinationTrackID()));
        // For a send that feeds the side chain of an effect, the slot of that effect in the
        // destination track's rack is looked up by its filter. SetSendChannel receives this slot
        // number. If the destination track or the effect is not found, the field stays unset.
        if (const auto* sideChain = dynamic_cast<const hbe::AudioHvComp*>(send->GetSideChainComponent().get())) {
            const boost::intrusive_ptr<hbe::AudioTrack> destination =
                group->GetAudioTrackFromID(send->GetDestinationTrackID());
            const unsigned slot = destination ? destination->GetAudioHvCompRack()->GetSlotOfEffect(
                                                    sideChain->GetAudioFilter().get())
                                              : hbe::AudioHvCompRack::kNoSlot;
            if (slot != hbe::AudioHvCompRack::kNoSlot)
                editSend->SetSendChannel(slot);
        }
        editSend->SetPreFader(send->IsPreFader());
        WriteComponent(send.get(), editSend->GetSendComponent(), 0);
        // The output stage of the send is a component of its own, with its own keyframes, and goes
        // into a separate record.
        if (const boost::intrusive_ptr<hbe::AudioOutputComp> output = send->GetOutputComponent())
            WriteComponent(output.get(), editSend->GetOutputComponent(), 0);
    }
}

void MultitrackDocument::GetAudioClipEffectsRackInfo(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
                                                     hses::IEditAudioClip& editClip, int64_t timeOffset) const
{
    // The clip's own rack when it has one: asking for the rack would make an empty one.
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip->GetAudioHvCompRack();
    if (!rack || rack->HasDefaultSettings())
        return;
    // The offset of the clip's reduced in-point is passed on, so keyframes of the effects move
    // together with those of the clip's own components.
    if (const Edit<hses::IEditEffectsRack> editRack(editClip.GetEffectsRack()); editRack)
        GetEffectsRackInfo(rack, *editRack, timeOffset);
}

void MultitrackDocument::GetAudioClipChannelMapInfo(const hbe::AudioClip& clip, hses::IEditAudioClip& editClip) const
{
    // The position in the list is the clip's channel and the value the source channel it takes:
    // {1, 0} is written as 0 from 1 and 1 from 0. The cast to 32 bits would turn a value of -1
    // into 0xFFFFFFFF.
    const std::vector<int64_t>& channels = clip.GetPartialSourceChannels();
    for (size_t channel = 0; channel < channels.size(); ++channel)
        editClip.SetChannelMapping(uint32_t(channel), uint32_t(channels[channel]));
}

// Shared by track and clip racks; tracks pass an offset of 0. The group with its input and output
// stages is written first, then one effect record for each filled slot.
void MultitrackDocument::GetEffectsRackInfo(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack,
                                            hses::IEditEffectsRack& editRack, int64_t timeOffset) const
{
    // The rack's own switch stands for its component group's.
    const boost::intrusive_ptr<hbe::AudioEffectCompGroup> group = rack->GetEffectCompGroup();
    if (const Edit<hses::IEditAudioComponent> mix(editRack.GetGroupComponent()); mix) {
        // WriteComponent sets the enabled switch from the group's bypass, and the next line
        // replaces it with the rack's. In the opposite order the group's value would win.
        WriteComponent(group.get(), mix.Get(), timeOffset);
        mix->SetEnabled(!rack->GetBypass());
    }
    WriteComponent(group->GetInputComponent().get(), editRack.GetGroupInputComponent(), timeOffset);
    WriteComponent(group->GetOutputComponent().get(), editRack.GetGroupOutputComponent(), timeOffset);
    editRack.SetPreFader(rack->IsPreFader());
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot) {
        const boost::intrusive_ptr<hbe::AudioHvComp> component = rack->GetSlotInfo(slot).component;
        // Empty slots leave no record, so the slot number is written with each effect to keep its
        // position: effects in slots 0 and 4 give two records that still say 0 and 4.
        if (!component)
            continue;
        const Edit<hses::IEditEffect> effect(editRack.AddEffect());
        if (!effect)
            continue;
        effect->SetSlot(slot);
        effect->SetSlotFlag(rack->IsSlotPowered(slot));
        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = component->GetAudioFilter();
        // A component without a filter keeps a record with its slot and power state but no
        // settings or maps.
        if (!filter)
            continue;
        const Edit<hses::IEditAudioComponent> editComponent(effect->GetComponent());
        if (editComponent) {
            // An effect missing here goes back with the chunk it came with, byte for byte.
            const auto* proxy = dynamic_cast<const zvaudiofilterhost::AudioFilterProxy*>(filter.get());
            if (const auto kept = proxy ? proxy->GetChunk() : std::nullopt; kept) {
                editComponent->SetState(kept->data(), uint32_t(kept->size()));
            } else if (!proxy || proxy->HasChunk()) {
                const std::string chunk = PresetChunkOf(*filter);
                // The length is given explicitly and does not count the closing NUL of the string.
                editComponent->SetState(reinterpret_cast<const uint8_t*>(chunk.data()), uint32_t(chunk.size()));
            }
            editComponent->SetEditorVisible(filter->IsEditorVisible());
            const zvcore::geom::RectT<int>& rect = filter->GetEditorRect();
            editComponent->SetEditorRect(rect.left, rect.top, rect.right, rect.bottom);
        }
        effect->SetChannelValue(uint32_t(zvmediatypes::GetChannelCount(filter->GetSideChainTargetBus().GetLayout())));
        // Stays outside the test for `editComponent` because WriteComponent accepts null. It adds
        // identity, switch, parameters and shifted keyframes to the record that already holds the
        // state and the editor window.
        WriteComponent(component.get(), editComponent.Get(), timeOffset);
        // An effect that takes every channel as it comes keeps no maps.
        const zvmediatypes::ChannelMap& input = filter->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Input);
        // The entries pair a channel with its source: an effect with its two inputs swapped has
        // the sources {1, 0} and gets (0, 1) and (1, 0). Input and output are tested separately,
        // so one map can be written without the other.
        if (!input.IsIdentity())
            for (size_t channel = 0; channel < input.GetSources().size(); ++channel)
                effect->AddInputMapEntry(int32_t(channel), input.GetSources()[channel]);
        const zvmediatypes::ChannelMap& output = filter->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Output);
        if (!output.IsIdentity())
            for (size_t channel = 0; channel < output.GetSources().size(); ++channel)
                effect->AddOutputMapEntry(int32_t(channel), output.GetSources()[channel]);
    }
}

} // namespace app
