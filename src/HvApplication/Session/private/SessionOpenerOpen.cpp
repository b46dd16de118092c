// Opening a session file: the session host reads it into a record with the file's handler (the
// extension's other handlers when that one fails), and the opener builds the document from the
// record: its files, tracks, clips, sends, crossfades, groups, markers, XMP, selection, view, time
// display, metronome and properties, telling the user what it could not bring back.

#include "Session/SessionOpener.h"

#include <algorithm>
#include <array>

#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Diagnostics/DebugDatabaseFlag.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PrefUtils.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/SessionUIState.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hsdk/IString.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvcore/filesupport/File.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app::session {

namespace {

using zvcore::UTF16String;
using TrackQuery = hsdk::InterfacePtr<hses::IQueryAudioTrack>;

// Gives an empty string for null, so a getter's result can be passed straight in without a check.
// The text is copied out while `held` still has the interface, so nothing returned points into the
// record's string.
UTF16String Take(hsdk::IString* string)
{
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? UTF16String(held->GetString(), held->GetLength()) : UTF16String();
}

UTF16String Number(uint64_t value) { return zvcore::UTF8to16(std::to_string(value)); }

// The separator goes in front of each name but the first: {"A", "B"} gives "A, B", one name stands
// alone and an empty list gives empty text.
UTF16String Joined(const std::vector<UTF16String>& names)
{
    UTF16String text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? u", " : u"") + names[i];
    return text;
}

/// The file's extension without its dot.
UTF16String ExtensionOf(const zvcore::filesupport::File& file)
{
    // Handlers are looked up, and the native format recognised, by the bare extension: ".hvsx"
    // becomes "hvsx". A lone "." is shorter than two characters and stays as it is.
    UTF16String extension = file.GetExtension(true);
    if (extension.size() >= 2 && extension.front() == u'.')
        extension.erase(0, 1);
    return extension;
}

// A depth between two bounds goes to the upper one, so no recorded bits are dropped: 16 gives type
// 20, while 20 bits fails the test for 16, passes the one for 24 and gives type 30. A depth of 0
// gives type 10, and anything above 24 gives type 40.
pliox::AudioSampleType SampleTypeOf(uint32_t bits)
{
    if (bits <= 8)
        return pliox::AudioSampleType(10);
    if (bits <= 16)
        return pliox::AudioSampleType(20);
    if (bits <= 24)
        return pliox::AudioSampleType(30);
    return pliox::AudioSampleType(40);
}

zvmediatypes::AudioChannelLayout LayoutOf(uint32_t channels)
{
    // Counts other than 1 and 6, including 0, fall to stereo, so an unusual channel count changes
    // the layout but does not stop the session from opening.
    switch (channels) {
    case 1:
        return zvmediatypes::CreateMonoChannelLayout();
    case 6:
        return zvmediatypes::CreateBroadcast51ChannelLayout();
    default:
        return zvmediatypes::CreateStereoChannelLayout();
    }
}

/// The clips of a built track with a crossfade partner in it, each with its head and tail partner
/// (null for none), in the record's clip order.
std::vector<std::array<boost::intrusive_ptr<hbe::AudioClip>, 3>>
CrossfadesOf(const TrackQuery& query, const std::map<SessionOpener::TrackPtr, SessionOpener::ClipMap>& clipMaps,
             const boost::intrusive_ptr<hbe::AudioTrack>& track)
{
    std::vector<std::array<boost::intrusive_ptr<hbe::AudioClip>, 3>> crossfades;
    // The clip maps are filled while a track is built, so this must run after the build. A track
    // without an entry has no clips to link.
    const auto clips = clipMaps.find(track);
    if (clips == clipMaps.end())
        return crossfades;
    // The lookup covers this track's clips alone: a partner ID that belongs to another track, or
    // to a clip that was not built, reads as null. The cast does the same for a clip that is not
    // an audio clip.
    const auto clipOf = [&](uint32_t id) {
        const auto found = clips->second.find(id);
        return found == clips->second.end() ? nullptr : boost::dynamic_pointer_cast<hbe::AudioClip>(found->second);
    };
    for (uint32_t c = 0, count = query->GetClipCount(); c < count; ++c) {
        const hsdk::InterfacePtr<hses::IQueryAudioClip> clipQuery(query->GetClip(c));
        // A recorded clip that was not built is passed over. Its former partner then finds null at
        // that end, so neither side keeps a one-sided link to it.
        boost::intrusive_ptr<hbe::AudioClip> clip = clipQuery ? clipOf(clipQuery->GetID()) : nullptr;
        if (!clip)
            continue;
        boost::intrusive_ptr<hbe::AudioClip> head = clipOf(clipQuery->GetHeadCrossfadePartnerID());
        boost::intrusive_ptr<hbe::AudioClip> tail = clipOf(clipQuery->GetTailCrossfadePartnerID());
        if (head || tail)
            crossfades.push_back({std::move(clip), std::move(head), std::move(tail)});
    }
    return crossfades;
}

/// The session's recorded ports of one side, when the current device's side differs from it.
bool NullSide(const SessionOpener::SessionQuery& session, bool input, UTF16String& name, zvaudiodevice::PortList& ports)
{
    // The name is filled in before the comparison, so the caller gets it even when the result is
    // false. The ports are added only for a side that differs.
    name = Take(input ? session->GetInputDeviceName() : session->GetOutputDeviceName());
    const std::shared_ptr<const zvaudiodevice::AudioDevice> device = zvaudiodevice::GetCurrentDevice();
    // Without a current device the name is empty, so a session that recorded a device differs and
    // one that recorded none matches.
    const UTF16String current = device ? device->GetDeviceName(input) : UTF16String();
    if (current == name)
        return false;
    const uint32_t count = input ? session->GetInputPortCount() : session->GetOutputPortCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = input ? session->GetInputPortID(i) : session->GetOutputPortID(i);
        const UTF16String description = Take(input ? session->GetInputPortName(i) : session->GetOutputPortName(i));
        ports.insert(zvaudiodevice::DevicePortPtr(new zvaudiodevice::DevicePort(int32_t(id), description, input)));
    }
    return true;
}

} // namespace

bool SessionOpener::ImportXMLProgressCallback(int current, int total, const char16_t* text)
{
    // The session's name stands in when the importer gives no text, which is why it is set before
    // the read begins. The result of the update goes back to the importer.
    return DocumentManager::Get().ProgressUpdate(current, total, text ? UTF16String(text) : mSessionName, nullptr);
}

UTF16String SessionOpener::GetAssetFolderPathCallback()
{
    // Each link from the provisional document to its path can be null. When one is, the stored
    // folder setting keeps its earlier value, and the session asset folder is still asked for
    // below. When none is, the setting is written first and the folder is read afterwards.
    if (mProvisionalDocument)
        if (const boost::intrusive_ptr<Asset> asset = mProvisionalDocument->GetAsset())
            if (const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier())
                ApplicationSettings::Get().SetValue<UTF16String>(u"Root.AssetFolderLocations", u"AssetFolderPath",
                                                                 specifier->GetPath(), this,
                                                                 ApplicationSettings::NonExportableSettingsFile);
    return DocumentManager::Get().GetSessionAssetFolderPath();
}

boost::intrusive_ptr<MultitrackDocument> SessionOpener::DoCreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                                        hbe::ExtendedErrorInfo& error,
                                                                        FileErrors* fileErrors)
{
    if (!specifier)
        return nullptr;
    // 1-2: a fresh opening of this file.
    *this = SessionOpener();
    const zvcore::filesupport::File sessionFile(specifier->GetPath());
    // Must follow the reset above, which would clear it, and come before the read, whose progress
    // callback falls back to it.
    mSessionName = sessionFile.GetName();
    const UTF16String extension = ExtensionOf(sessionFile);
    // Kept for the track builder: in a native session an all-ones port or output track is taken as
    // recorded, while in other formats it is replaced by a default.
    mNativeSessionFile = extension == u"hvsx";

    // 3: the handler the specifier names, else the extension's.
    SessionHost& host = SessionHost::Instance();
    // A nil ID means the specifier names no handler. The ID found here is also remembered as the
    // one already tried if the read fails.
    zvcore::utility::Guid handler = specifier->GetPlioxHandlerID().handlerID;
    if (handler.IsNil() && !host.GetHandlerID(true, extension, handler))
        return nullptr;

    // 4: the document the asset-folder callback may ask about while the file is read.
    mProvisionalDocument =
        MultitrackDocument::CreateNew(specifier, 44100, zvmediatypes::CreateStereoChannelLayout(), false);
    // This document stands in only while the session is being opened, with 44100 Hz and stereo as
    // placeholders; the one returned to the caller is made later from the record's own rate and
    // layout.
    mProvisionalDocument->DisableCrashRecovery();
    struct Provisional {
        boost::intrusive_ptr<MultitrackDocument>& document;
        ~Provisional()
        {
            if (document)
                document->SetDocumentReadyForClose();
            document.reset();
        }
    } provisional{mProvisionalDocument};

    // 5-7: read the file; each handler tried starts from an empty record, so two imports never mix.
    const auto read = [&](const zvcore::utility::Guid& id, boost::intrusive_ptr<SessionInfo>& info,
                          hbe::ExtendedErrorInfo& importErrors) {
        // Replacing both objects on each call also drops the warnings of a handler that failed, so
        // the user sees just those of the handler whose record is used.
        info = new SessionInfo;
        importErrors = hbe::ExtendedErrorInfo();
        return host.ImportFile(
            specifier, id, info, importErrors,
            [this](int current, int total, const char16_t* text) { return ImportXMLProgressCallback(current, total, text); },
            [this] { return GetAssetFolderPathCallback(); });
    };
    boost::intrusive_ptr<SessionInfo> info;
    hbe::ExtendedErrorInfo importErrors;
    // Zero means success; any other code leads to the extension's other handlers.
    int32_t result = read(handler, info, importErrors);
    if (result != 0) {
        std::vector<zvcore::utility::Guid> handlers;
        if (!host.GetAllHandlerIDs(true, extension, handlers))
            return nullptr;
        // The first handler is skipped because it has already failed, and the loop ends at the
        // first success. If none succeeds, `result` and `importErrors` describe the last handler
        // tried, or the first one when there was no other.
        for (const zvcore::utility::Guid& other : handlers) {
            if (other == handler)
                continue;
            result = read(other, info, importErrors);
            if (result == 0)
                break;
        }
        if (result != 0) {
            UTF16String text = SessionHost::GetReturnCodeMessage(result);
            // The return code gives the general message; the importer's first warning, if it has
            // text, is added on a second line as the detail.
            if (importErrors.GetWarningCount() != 0 && !importErrors.GetWarningText(0).empty())
                text += u"\r\n" + importErrors.GetWarningText(0);
            error.SetErrorText(text);
            return nullptr;
        }
    }

    // 8: a session with something in it.
    if (info->audioTracks.empty() && info->videoTracks.empty() && info->files.empty()) {
        // Files alone are enough to pass: a session with files but no tracks still opens.
        error.SetErrorText(
            GetLocString("$$$/app/SessionOpener/InvalidSequence=Interchange file does not contain any tracks"));
        return nullptr;
    }
    // A time no edit could make (a clip's length near the end of the 64-bit range, say) would
    // overflow the sums the document makes of it, or have a mixdown write for ever.
    if (const std::string beyond = FindTimeBeyondBound(*info); !beyond.empty()) {
        // The returned text tells what lies beyond the bound, and empty text means nothing does.
        // The check works on the plain record, before its files are imported or the final document
        // is made.
        error.SetErrorText(GetLocString("$$$/app/SessionOpener/TimeBeyondBound=The session cannot be opened: ") +
                           zvcore::UTF8to16(beyond) + u".");
        return nullptr;
    }
    // By now `importErrors` belongs to the handler that succeeded, so a fallback that worked does
    // not report the failed attempts before it.
    for (size_t i = 0; i < importErrors.GetWarningCount(); ++i)
        error.AddWarning(importErrors.GetWarningText(i), false);
    const SessionQuery session = CreateQuerySession(info, {});
    if (!session)
        return nullptr;
    // A rate the back end cannot play gives no time line: such a session is refused, not opened
    // empty.
    if (const uint32_t rate = session->GetSampleRate(); !hbe::IsPlayableSampleRate(rate)) {
        // The arguments fill @0, @1 and @2 in order: the path, the session's rate and the highest
        // playable rate. Stopping here also keeps an unplayable rate from reaching the document,
        // the audio format and the tracks, which all take theirs from the session.
        error.SetErrorText(zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/SessionOpener/UnplayableSampleRate=The session \"@0\" cannot be opened: its sample "
                         "rate of @1 Hz is not one this program plays (1 to @2 Hz)."),
            sessionFile.FullPath(), Number(rate), Number(uint64_t(hbe::kMaxSampleRate))));
        return nullptr;
    }

    // 9: the session's files.
    std::set<uint32_t> audioFiles, videoFiles;
    // Sorts out which files are wanted as audio and which as video; ImportAssets takes both sets,
    // so this has to come first.
    GetAssetImportTypes(session, audioFiles, videoFiles);
    DocumentMap documents;
    const uint32_t notFound = ImportAssets(session, audioFiles, videoFiles, sessionFile, documents, fileErrors);
    // Stored in the member before BuildSession runs, since the map is not among its arguments.
    mDocumentsByFileID = documents;

    // 10-11: the document and its settings.
    const uint32_t sampleRate = session->GetSampleRate();
    const zvmediatypes::AudioChannelLayout layout = LayoutOf(session->GetChannelCount());
    // The document takes a signed rate, so the value is capped first; an unsigned rate above
    // INT32_MAX would otherwise turn negative.
    const boost::intrusive_ptr<MultitrackDocument> document =
        MultitrackDocument::CreateNew(specifier, int(std::min<uint32_t>(sampleRate, uint32_t(INT32_MAX))), layout, false);
    document->SetBitDepth(SampleTypeOf(session->GetBitDepth()));
    document->SetUnreferencedFiles(mUnreferencedFiles);
    document->SetMissingUnreferencedFiles(mMissingUnreferencedFiles);
    // When the asset is of another kind or has no sequence, BuildSession is skipped and mSequence
    // stays unset. The settings below are still applied, which is why the later use of mSequence
    // is guarded.
    const boost::intrusive_ptr<MultitrackAsset> asset = boost::dynamic_pointer_cast<MultitrackAsset>(document->GetAsset());
    if (asset && asset->GetMultitrackSequence())
        BuildSession(document, *asset, *info, session, sampleRate, layout, error);

    // 22-29: selection, view, time display, mixing, metronome, SMPTE start and properties.
    document->EnsureTrackSelected();
    int64_t selectionStart = 0, selectionLength = 0;
    session->GetTimeSelection(&selectionStart, &selectionLength);
    document->SetTimeSelection(selectionStart, selectionLength, kCTISync_IfInSync, true);
    // The position is set after the selection, so that it has the last word. With a selection
    // length of 0 the recorded position is not read, and the playhead stays where SetTimeSelection
    // left it.
    if (selectionLength > 0) {
        int64_t position = 0;
        session->GetPlayPosition(&position);
        document->SetPlayPosition(position, false);
    }
    // The variables start at zero so that a value the getter leaves alone reads as zero and not as
    // garbage.
    int64_t viewLeft = 0, viewLength = 0;
    int32_t controlsWidth = 0, scrollOffset = 0;
    session->GetViewState(&viewLeft, &viewLength, &controlsWidth, &scrollOffset);
    if (const boost::intrusive_ptr<SessionUIState> view = document->GetSessionUIState()) {
        view->SetViewLeft(viewLeft);
        view->SetViewLength(viewLength);
        view->SetTrackControlsWidth(controlsWidth);
        view->SetVerticalScrollOffset(scrollOffset);
    }
    int32_t timecodeFormat = 0, framesPerSecond = 0, customFramesPerSecond = 0;
    bool flag1 = false, flag2 = false;
    session->GetTimeDisplay(&timecodeFormat, &framesPerSecond, &flag1, &flag2, &customFramesPerSecond);
    const bool followsDefaults = session->GetFollowTimeDefaults();
    double tempo = 0.0;
    int32_t beatsPerBar = 0, noteLength = 0, ticksPerBeat = 0;
    session->GetTempo(&tempo, &beatsPerBar, &noteLength, &ticksPerBeat);
    document->SetFollowTimeDefaults(followsDefaults);
    // A session that follows the defaults keeps the document's own time format and tempo; the
    // recorded ones are read but not applied.
    if (!followsDefaults) {
        zvmediatypes::utility::BeatInfo beats;
        beats.tempo = tempo;
        beats.beatsPerBar = beatsPerBar;
        beats.noteLength = noteLength;
        beats.ticksPerQuarterNote = ticksPerBeat;
        // A tempo or bar length of 0 cannot define a beat, so the whole beat description is
        // replaced, not just the missing value: tempo 0 with 3 beats per bar loses the 3 as well.
        // The default time format fetched along with it is dropped, and the session's own is used
        // below.
        if (beatsPerBar == 0 || tempo == 0.0) {
            zvmediatypes::utility::TimecodeFormat format{};
            int fps = 0, custom = 0;
            GetDefaultTimeAndBeatInfo(format, fps, custom, beats);
        }
        document->SetTimeAndBeatInfo(zvmediatypes::utility::TimecodeFormat(timecodeFormat), framesPerSecond,
                                     customFramesPerSecond, beats);
    }
    bool logarithmic = false;
    double panPower = 0.0;
    session->GetMixingOptions(&logarithmic, &panPower);
    document->SetMixingOptions(logarithmic, panPower);
    if (const hsdk::InterfacePtr<hses::IQueryMetronomeInfo> metronome(session->GetMetronomeInfo());
        metronome && metronome->GetPatternLength() != 0) {
        // An empty pattern means no usable metronome settings, so the switch and the sound are
        // then left alone too.
        document->SetMetronomeEnabled(metronome->IsEnabled(), false);
        document->SetMetronomeSoundType(hbe::MetronomeSoundType(metronome->GetSoundType()), false);
        std::vector<hbe::MetronomeBeatType> pattern;
        for (uint32_t i = 0, count = metronome->GetPatternLength(); i < count; ++i)
            pattern.push_back(hbe::MetronomeBeatType(metronome->GetPatternEntry(i)));
        if (!GetDebugDatabaseFlag(zvcore::debug::DebugDatabase::Instance(), "MetronomePatternSupportsMultipleBars",
                                  false)) {
            zvmediatypes::utility::TimecodeFormat format{};
            int fps = 0, custom = 0;
            zvmediatypes::utility::BeatInfo beats;
            // Fits the pattern to one bar. With 4 beats per bar, 8 entries are cut to the first 4,
            // and 3 entries get a fourth of beat type 0. The bar length is read back from the
            // document, so this must come after its beat information is set above.
            if (document->GetTimeAndBeatInfo(format, fps, custom, beats) && beats.beatsPerBar > 0)
                pattern.resize(size_t(beats.beatsPerBar), hbe::MetronomeBeatType(0));
        }
        document->SetMetronomePattern(pattern, false);
    }
    int64_t smpteStart = 0;
    session->GetSMPTEStart(&smpteStart);
    document->SetSMPTEStart(smpteStart);
    if (const hsdk::InterfacePtr<hses::IQueryProperties> properties(session->GetProperties()); properties)
        for (uint32_t i = 0, count = properties->GetCount(); i < count; ++i) {
            // The query gives keys by position but values by key, so the key is copied into a
            // local first; it must outlive the call that takes its c_str().
            const UTF16String key = Take(properties->GetKey(i));
            document->SetProperty(zvcore::UTF16to8(key), zvcore::UTF16to8(Take(properties->GetValue(key.c_str()))));
        }

    // 30: mend what the session could not say.
    if (mSequence)
        mSequence->FixDuplicateTrackIDs();
    // These calls work on clips, so they come after BuildSession has placed them.
    document->TryToFixOfflineClipsFromSampleRateMismatch();
    document->InvokeClipStretchOperationsForNewlyOpenedSession();
    MusicRetargetUtils::RestoreRetargetedClipsOnLoad(document);

    // 31-33: what the user is told.
    if (notFound != 0) {
        // One message covers the whole count. If the session has unreferenced files, the text
        // about the files panel is used; otherwise the one about clips going offline. With 2
        // missing out of 7 it begins "2 of the 7 files".
        const char* key = mUnreferencedFiles.empty()
                              ? "$$$/app/SessionOpener/SomeFilesCouldNotOpen=@0 of the @1 files referenced by the "
                                "session could not be found. Press the 'Link Media' button to locate the missing "
                                "files now, or the 'OK' button to set the clips referencing missing files to "
                                "offline, to be linked later."
                              : "$$$/app/SessionOpener/SomeUnreferencedFilesCouldNotOpen=@0 of the @1 files that were "
                                "in the files panel when this session was saved could not be found. Press the 'Link "
                                "Media' button to locate the missing files. Press OK to ignore this warning and open "
                                "the session without these files.";
        error.AddWarning(zvcore::utility::ReplaceInString(GetLocString(key), Number(notFound),
                                                          Number(session->GetFileCount())),
                         true);
    }
    if (!mMissingEffects.empty())
        error.AddWarning(
            zvcore::utility::ReplaceInString(
                GetLocString("$$$/app/SessionOpener/MissingEffectsWarning=@0 of the @1 effects referenced by the file "
                             "could not be found: @2."),
                Number(mMissingEffects.size()), Number(mReferencedEffects.size()), Joined(mMissingEffects)),
            false);
    // The lists and counts behind these warnings are members, emptied by the reset at the start,
    // so they cover this opening alone.
    if (!mClipsWithoutAsset.empty())
        error.AddWarning(zvcore::utility::ReplaceInString(
                             GetLocString("$$$/app/SessionOpener/ClipsWithoutAssetWarning=@0 of the @1 clips have no "
                                          "file asset: @2."),
                             Number(mClipsWithoutAsset.size()), Number(mClipCount), Joined(mClipsWithoutAsset)),
                         false);

    // Comes last, when the document holds everything restored from the session.
    document->FlushForCrashRecovery();
    return document;
}

// Turns the record into tracks, links, groups, markers and metadata. The order matters: sends,
// crossfades and groups refer to tracks and clips by ID, so the tracks come first. The caller must
// have checked that the asset has a sequence, as mSequence is used here without a test. `info` is
// used up on the way: its audio track records are released as their tracks are built.
void SessionOpener::BuildSession(const boost::intrusive_ptr<MultitrackDocument>& document, MultitrackAsset& asset,
                                 SessionInfo& info, const SessionQuery& session, uint32_t sampleRate,
                                 const zvmediatypes::AudioChannelLayout& layout, hbe::ExtendedErrorInfo& error)
{
    if (const UTF16String description = Take(session->GetFormatDescription()); !description.empty())
        asset.SetFormatDescription(description);
    if (const boost::intrusive_ptr<AssetSpecifier> specifier = asset.GetAssetSpecifier())
        document->SetOriginalFilePath(specifier->GetPath());

    MultitrackDocument::NullDeviceInfo nullDevice;
    // Both sides are checked before the test below; calling NullSide inside an `||` would skip the
    // output side whenever the input differs. When one side differs, the stored information has
    // both device names but the ports of that side only.
    const bool inputDiffers = NullSide(session, true, nullDevice.inputDeviceID, nullDevice.inputPorts);
    const bool outputDiffers = NullSide(session, false, nullDevice.outputDeviceID, nullDevice.outputPorts);
    if (inputDiffers || outputDiffers)
        document->SetNullDeviceInfo(nullDevice);

    // Must come before the tracks are added: AddAudioTrackToSequence returns without doing
    // anything while there is no sequence.
    SetSequence(asset.GetMultitrackSequence());
    mAudioFormat = hbe::AudioFormat::CreateAudioFormat(layout, int(std::min<uint32_t>(sampleRate, uint32_t(INT32_MAX))));

    // 12: the order tracks are built in. Records of one index are all built, in record order; a
    // repeated index, like a master out of place, renumbers the tracks consecutively.
    const uint32_t recordCount = session->GetAudioTrackCount();
    std::vector<std::pair<uint64_t, uint32_t>> order;
    bool renumber = false;
    std::set<uint64_t> keys;
    for (uint32_t i = 0; i < recordCount; ++i) {
        const TrackQuery track(session->GetAudioTrack(i));
        // A missing record or one of type 0 gets no place in the order and is therefore never
        // built.
        if (!track || track->GetTrackType() == 0)
            continue;
        uint64_t key = track->GetIndex();
        // A master whose index lies among the other records is moved behind them. With 3 records,
        // a master at index 0 and tracks at 1 and 2, the master's key becomes 3; the build order
        // is then 1, 2, master, and renumbering gives them 0, 1 and 2.
        if (track->GetTrackType() == kTrackType_Master && key < recordCount) {
            key = recordCount;
            renumber = true;
        }
        // A key that is already in the set shows a repeated index: 0, 1, 1 is renumbered to 0, 1,
        // 2.
        if (!keys.insert(key).second)
            renumber = true;
        order.emplace_back(key, i);
    }
    // The sort must be stable, because records with equal keys are to keep their record order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    mTrackOrder.clear();
    for (const auto& [key, record] : order)
        mTrackOrder.emplace(uint32_t(std::min<uint64_t>(key, UINT32_MAX)), record);

    // 13: the video reference track; only the first video track plays.
    if (const uint32_t videoTracks = session->GetVideoTrackCount(); videoTracks != 0) {
        AddVideoTrackToSequence(document, session, hsdk::InterfacePtr<hses::IQueryVideoTrack>(session->GetVideoTrack(0)),
                                error);
        if (videoTracks > 1)
            error.AddWarning(GetLocString("$$$/app/SessionOpener/ExtraVideoTracksWarning=Only the first video track "
                                          "of the session was opened."),
                             false);
    }

    // 14: the audio tracks. What step 17 needs of a record (its sends, its crossfades) is kept
    // beside the track built for it, and the record is let go of once its track is built: the
    // records and the tracks of a large session never all live at once.
    struct Linking {
        boost::intrusive_ptr<hbe::AudioTrack> track;
        // The record's query while it has sends to set; it holds the record.
        TrackQuery sends;
        // (clip, head partner, tail partner), in the record's clip order.
        std::vector<std::array<boost::intrusive_ptr<hbe::AudioClip>, 3>> crossfades;
    };
    // Keyed by record number, so step 17 runs in record order although the tracks are built in
    // index order.
    std::map<uint32_t, Linking> linking;
    uint32_t n = 0;
    for (const auto& [key, record] : order) {
        {
            const TrackQuery track(session->GetAudioTrack(record));
            // Without renumbering the recorded index is used as it stands, gaps included.
            const uint32_t index = renumber ? n : track->GetIndex();
            ++n;
            // Checked before the build because a record with a repeated ID finds the earlier track
            // in the map afterwards. Without this test its sends and crossfades would be put on
            // that other track.
            const bool knownBefore = mTrackKeyMap.count(track->GetID()) != 0;
            AddAudioTrackToSequence(document, session, track, index, error);
            const auto built = mTrackKeyMap.find(track->GetID());
            if (!knownBefore && built != mTrackKeyMap.end())
                if (Linking entry{boost::dynamic_pointer_cast<hbe::AudioTrack>(built->second), {}, {}}; entry.track) {
                    // Saves write a send list even without sends: only one holding any keeps the record.
                    if (const hsdk::InterfacePtr<hses::IQuerySendList> sends(track->GetSendList());
                        sends && sends->GetSendCount() != 0)
                        entry.sends = track;
                    // The IDs are turned into clip pointers now, while the record is still there;
                    // step 17 then needs no record for crossfades.
                    entry.crossfades = CrossfadesOf(track, mClipMaps, entry.track);
                    if (entry.sends || !entry.crossfades.empty())
                        linking.emplace(record, std::move(entry));
                }
        }
        // The block above has ended, so its query no longer holds the record, and clearing this
        // entry lets it go unless `entry.sends` still keeps it. Nothing below asks the session for
        // its audio tracks again.
        info.audioTracks[record] = nullptr;
    }

    // 15: the metronome track.
    bool metronomeSupplied = false;
    const hsdk::InterfacePtr<hses::IQueryMetronomeInfo> metronome(session->GetMetronomeInfo());
    if (metronome)
        if (const TrackQuery track(metronome->GetMetronomeTrack()); track) {
            AddAudioTrackToSequence(document, session, track, track->GetIndex(), error);
            // The sends can be set at once, since the other tracks already exist at this point.
            if (const boost::intrusive_ptr<hbe::MetronomeTrack> built = mSequence->GetAudioTrackGroup()->GetMetronomeTrack())
                SetupSendsForTrack(track, built);
            // Set whenever the session records a metronome track, whether or not one was built, so
            // step 18 does not then override its place and output.
            metronomeSupplied = true;
        }

    // 16
    mSequence->GetAudioTrackGroup()->UpdateForSoloStates();
    mSequence->SetDuration(session->GetDuration());

    // 17: sends and crossfades, in record order.
    for (const auto& [record, entry] : linking) {
        SetupSendsForTrack(entry.sends, entry.track);
        // The two ends are set separately, as a clip in the middle of a run can fade with a
        // partner on either side.
        for (const auto& [clip, head, tail] : entry.crossfades) {
            if (head)
                clip->SetHeadCrossfadeClip(head);
            if (tail)
                clip->SetTailCrossfadeClip(tail);
        }
    }

    // 18: a session without metronome track has it first, feeding the master.
    if (!metronomeSupplied)
        if (const boost::intrusive_ptr<hbe::MetronomeTrack> track = mSequence->GetAudioTrackGroup()->GetMetronomeTrack()) {
            if (track->GetIndex() != 0)
                mSequence->MoveAudioTrack(track, 0);
            // The master's ID was taken over from the session when its record was built in step
            // 14, so this cannot come earlier.
            track->SetOutputTrackID(mMasterTrackID);
        }

    // 19: clip groups of two clips or more.
    for (uint32_t g = 0, count = session->GetClipGroupCount(); g < count; ++g) {
        const hsdk::InterfacePtr<hses::IQueryClipGroup> group(session->GetClipGroup(g));
        if (!group)
            continue;
        std::vector<ClipPtr> clips;
        for (uint32_t m = 0, members = group->GetMemberCount(); m < members; ++m) {
            // A member is found in two steps, its track by ID and then the clip within that track,
            // because the clip maps are kept per track. Members whose track or clip was not built
            // are left out.
            uint32_t trackID = 0, clipID = 0;
            group->GetMember(m, &trackID, &clipID);
            const auto track = mTrackKeyMap.find(trackID);
            if (track == mTrackKeyMap.end())
                continue;
            const auto map = mClipMaps.find(track->second);
            if (map == mClipMaps.end())
                continue;
            if (const auto clip = map->second.find(clipID); clip != map->second.end())
                clips.push_back(clip->second);
        }
        // Counts the clips found, not those recorded: a group of 3 with two members on a skipped
        // track is left with one clip and is not made.
        if (clips.size() < 2)
            continue;
        boost::intrusive_ptr<ClipGroup> made(new ClipGroup);
        made->AddClips(clips);
        made->SetHue(group->GetHue());
        made->SetName(Take(group->GetName()));
        document->GetClipGroupManager()->SelectItem(made, false);
    }
    // Both calls depend on the groups made above, so they follow the loop.
    document->InitClipGroupPostfix();
    document->FullySelectAnyPartiallySelectedGroups();

    // 20-21: markers and XMP.
    const boost::intrusive_ptr<Metadata> metadata = asset.GetMetadata();
    // Without metadata there is no container either, and both the markers and the XMP are passed
    // over.
    const boost::intrusive_ptr<hbe::MarkerContainer> markers = metadata ? metadata->GetMarkerContainer() : nullptr;
    if (session->GetMarkerCount() != 0 && markers) {
        hbe::MarkerList list;
        for (uint32_t m = 0, count = session->GetMarkerCount(); m < count; ++m) {
            const hsdk::InterfacePtr<hses::IQueryMarkerInfo> marker(session->GetMarker(m));
            if (!marker)
                continue;
            // Type 1 makes a track marker, and any other value makes a cue.
            boost::intrusive_ptr<hbe::Marker> made(new hbe::Marker(
                marker->GetType() == 1 ? hbe::kMarkerType_Track : hbe::kMarkerType_Cue, Take(marker->GetName()),
                marker->GetStart(), marker->GetLength()));
            made->SetDescription(Take(marker->GetDescription()));
            list.push_back(made);
        }
        markers->AddMarkers(list);
    }
    if (metadata)
        if (const UTF16String xmp = Take(session->GetXMPMetadata()); !xmp.empty()) {
            // The markers are updated from the XMP only after it has been read in successfully,
            // and after the recorded markers are in the container. Unreadable XMP costs the user a
            // warning, not the session.
            if (metadata->InitializeXmp(zvcore::UTF16to8(xmp)))
                metadata->UpdateMarkersFromXMP(int32_t(std::min<uint32_t>(sampleRate, uint32_t(INT32_MAX))));
            else
                error.AddWarning(GetLocString("$$$/app/SessionOpener/XmpReadWarning=Metadata was found in the file "
                                              "but it is corrupted and could not be read."),
                                 true);
        }
}

} // namespace app::session
