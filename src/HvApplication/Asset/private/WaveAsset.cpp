/*
 * Holds an audio document: a sequence, the metadata, and a record of the format and handler it
 * came from. An asset starts from a media file, from nothing, from a copy of another sequence or
 * from a recovery list. Audio that can be read in place is wrapped at once; otherwise a conform
 * job reads it while the sequence is empty, and OnConformFinished adds the result. Changes in the
 * sequence arrive through signal connections and are passed on by the asset's own signals. The
 * sequence must exist before the rack is named and connections are made.
 */
#include "Asset/WaveAsset.h"

#include <string>

#include <boost/signals2/connection.hpp>

#include "Asset/AssetRecoveryData.h"
#include "Asset/AssetSignals.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAssetOriginalInfo.h"
#include "Asset/WaveAssetSignals.h"
#include "Constants/PropertyListKeys.h"
#include "Constants/TypeIdentifiers.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConformOperation.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

constexpr int kJobGroup = 50;
/// A save of the document's own audio, which the asset takes up as its file.
constexpr int kExportType_SaveOwnAudio = 2;
/// The format of a sequence that has no audio of its own to take one from.
constexpr int kDefaultChannels = 2;
constexpr int kDefaultSampleRate = 48000;

void TraceLine(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("app::WaveAsset", 1);
    if (trace.Enabled())
        trace(message);
}

hbe::PlioxHandlerID NativeWaveHandler()
{
    return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
}

zvcore::UTF16String NativeFormatDescription(const hbe::AudioFormat& format)
{
    // The chosen text takes the place of @0, so a 16-bit format reads "Waveform Audio 16-bit
    // Integer" in the default wording. A sample type other than 8, 16 or 24 bit is described as
    // 32-bit floating point.
    const char* sampleType = nullptr;
    switch (format.GetSampleType()) {
    case pliox::kAudioSampleType_8Bit: sampleType = "$$$/PlioxWAV/PlioxWavPrivateSettings/SampleType/UInt8=8-bit Integer"; break;
    case pliox::kAudioSampleType_16Bit: sampleType = "$$$/PlioxWAV/PlioxWavPrivateSettings/SampleType/SInt16=16-bit Integer"; break;
    case pliox::kAudioSampleType_24Bit: sampleType = "$$$/PlioxWAV/PlioxWavPrivateSettings/SampleType/SInt24=24-bit Integer"; break;
    default: sampleType = "$$$/PlioxWAV/PlioxWavPrivateSettings/SampleType/Float32=32-bit Floating Point (IEEE)"; break;
    }
    return zvcore::utility::ReplaceInString(GetLocString("$$$/PlioxPlugIns/PlioxWav/FormatWAV=Waveform Audio @0"),
                                            GetLocString(sampleType));
}

/// What an asset given no metadata starts with: the media-import layer hands none over when it
/// could not cache the file's metadata.
boost::intrusive_ptr<Metadata> NewEmptyMetadata()
{
    boost::intrusive_ptr<Metadata> metadata(new Metadata);
    metadata->Initialize({}, true);
    return metadata;
}

} // namespace

// Members go in reverse order of declaration, so the connections, whose slots hold a bare this,
// are cut before the signals and the sequence are released.
struct WaveAsset::Impl {
    // Null after a restore that could not rebuild it; CreateFromSerialized then drops the asset,
    // but the destructor still runs on it.
    SequencePtr sequence;
    SequencePtr previewSequence;
    boost::intrusive_ptr<WaveAssetOriginalInfo> originalInfo;
    WaveAssetNameChangedSignal nameChanged;
    WaveAssetFormatChangedSignal formatChanged;
    WaveAssetAudioChangedSignal audioChanged;
    WaveAssetDecompressFinishedSignal decompressFinished;
    boost::signals2::scoped_connection formatConnection;
    boost::signals2::scoped_connection audioConnection;
    boost::signals2::scoped_connection previewConnection;
    // The conform's end, heard before the books let the job go (connected first in its group).
    boost::signals2::scoped_connection conformConnection;
    // Transient. Set by the first edit that removed or inserted audio: only then can blocks
    // lack peaks.
    bool peaksStale = false;
    // Changes only when a preview job ends: it is true unless the last one ended in some way other
    // than completed.
    bool previewFinished = true;
};

// --- creation

boost::intrusive_ptr<Asset> WaveAsset::Create(boost::intrusive_ptr<AssetSpecifier> specifier, hbe::PlioxFileWrapper& file,
                                              boost::intrusive_ptr<Metadata> metadata)
{
    return new WaveAsset(std::move(specifier), file, std::move(metadata), true);
}

// The error info is not filled in: when the copy of the source yields nothing, the asset gets an
// empty sequence in the given format instead of failing.
boost::intrusive_ptr<Asset> WaveAsset::Create(boost::intrusive_ptr<AssetSpecifier> specifier,
                                              const zvcore::UTF16String& name, const hbe::AudioFormat& format,
                                              boost::intrusive_ptr<Metadata> metadata, const SequencePtr& sourceSequence,
                                              hbe::ExtendedErrorInfo&)
{
    return new WaveAsset(std::move(specifier), name, format, std::move(metadata), sourceSequence);
}

boost::intrusive_ptr<Asset> WaveAsset::CreateNew(const zvcore::UTF16String& name, const hbe::AudioFormat& format)
{
    return new WaveAsset(name, format);
}

boost::intrusive_ptr<Asset> WaveAsset::CreateFromSerialized(const zvcore::proplist::PropList& list)
{
    boost::intrusive_ptr<WaveAsset> asset(new WaveAsset(list));
    if (!asset->impl_->sequence)
        return nullptr;
    return asset;
}

// The specifier is written whenever the record has the flag and a specifier, even if the flag is
// false. A caller that gets false can thus tell a finished file from a record it cannot use by
// whether its pointer was changed.
bool WaveAsset::CheckSerializedDataForConformFlag(const zvcore::proplist::PropList& list,
                                                  boost::intrusive_ptr<AssetSpecifier>& specifier)
{
    bool conforming = false;
    if (!list.GetValue(kAssetKey_IsConforming, conforming))
        return false;
    boost::intrusive_ptr<AssetSpecifier> stored = GetAssetSpecifierFromRecoveryData(list);
    if (!stored)
        return false;
    specifier = std::move(stored);
    return conforming;
}

// Three cases lead to a sequence: no audio, or none wanted, gives an empty one in the default
// format; audio readable in place gives one over the file; anything else gives an empty one in the
// file's format and a conform job to fill it.
WaveAsset::WaveAsset(boost::intrusive_ptr<AssetSpecifier> specifier, hbe::PlioxFileWrapper& file,
                     boost::intrusive_ptr<Metadata> metadata, bool readAudio)
    : impl_(std::make_unique<Impl>())
{
    SetAssetSpecifier(std::move(specifier));
    const boost::intrusive_ptr<hbe::MediaReader> reader = file.GetMediaReader();
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings;
    file.GetSettings(settings);
    // This has to precede StartConform, which notes the expected length in these settings.
    impl_->originalInfo = new WaveAssetOriginalInfo;
    impl_->originalInfo->Initialize(settings, reader ? reader->GetAudioFormatDescription() : zvcore::UTF16String());

    const hbe::AudioFormat readerFormat = reader ? reader->GetAudioFormat() : hbe::AudioFormat();
    const bool hasAudio = reader && readerFormat.GetChannelCount() > 0;
    if (!metadata)
        metadata = NewEmptyMetadata();
    // A reader without audio has no rate; the markers then count at the empty sequence's.
    metadata->SetReadyForUse(hasAudio && readerFormat.GetSampleRate() > 0 ? readerFormat.GetSampleRate()
                                                                          : kDefaultSampleRate);
    SetMetadata(metadata);

    zvcore::UTF16String title = Asset::GetDisplayName(false);
    if (title.empty() && reader)
        title = reader->GetDisplayName(false);
    if (!readAudio || !hasAudio) {
        impl_->sequence = hbe::AudioSourceSequence::CreateEmpty(
            title, hbe::AudioFormat::CreateDefaultAudioFormat(kDefaultChannels, kDefaultSampleRate));
    } else {
        // A null here covers both a reader that cannot be read in place and a virtual file that
        // could not be made; both take the conform path.
        boost::intrusive_ptr<hbe::afs::VirtualAudioFile> inPlace;
        if (reader->CanReadInPlace() == hbe::ReadInPlace::kYes)
            inPlace = hbe::CreateVirtualAudioFileFromMediaReader(zvcore::UTF8to16(reader->GetPath()), reader);
        if (inPlace) {
            impl_->sequence = hbe::AudioSourceSequence::Create(title, inPlace, reader->GetMediaName());
        } else {
            // The sequence comes first because a refused job may have to put its mark on the
            // sequence's name.
            impl_->sequence = hbe::AudioSourceSequence::CreateEmpty(title, readerFormat);
            StartConform(reader);
        }
    }
    NameRack();
    SetConnectionsWithSequence();
}

WaveAsset::WaveAsset(const zvcore::UTF16String& name, const hbe::AudioFormat& format) : impl_(std::make_unique<Impl>())
{
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(new hbe::PlioxAudioFileSettings(format, 0, NativeWaveHandler()));
    impl_->originalInfo = new WaveAssetOriginalInfo;
    impl_->originalInfo->Initialize(settings, NativeFormatDescription(format));
    impl_->sequence = hbe::AudioSourceSequence::CreateEmpty(name, format);
    SetAssetSpecifier(new AssetSpecifier(zvcore::UTF16String(), NativeWaveHandler(), zvcore::UTF16String()));
    boost::intrusive_ptr<Metadata> metadata = NewEmptyMetadata();
    metadata->SetReadyForUse(format.GetSampleRate());
    SetMetadata(metadata);
    NameRack();
    SetConnectionsWithSequence();
}

WaveAsset::WaveAsset(boost::intrusive_ptr<AssetSpecifier> specifier, const zvcore::UTF16String& name,
                     const hbe::AudioFormat& format, boost::intrusive_ptr<Metadata> metadata,
                     const SequencePtr& sourceSequence)
    : impl_(std::make_unique<Impl>())
{
    // The caller's own specifier object is changed, not a copy. The pointer is not moved from
    // here, since its handler is read again for the settings below.
    if (specifier) {
        specifier->SetPlioxHandlerID(NativeWaveHandler());
        SetAssetSpecifier(specifier);
    }
    if (!metadata)
        metadata = NewEmptyMetadata();
    metadata->SetReadyForUse(format.GetSampleRate());
    SetMetadata(metadata);
    // The copy is made before the settings, which take their length from it and not from the
    // source.
    impl_->sequence = hbe::AudioSourceSequence::CreateByCopy(sourceSequence, name, true, false);
    if (!impl_->sequence)
        impl_->sequence = hbe::AudioSourceSequence::CreateEmpty(name, format);
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(new hbe::PlioxAudioFileSettings(
        format, impl_->sequence->GetDuration(), specifier ? specifier->GetPlioxHandlerID() : NativeWaveHandler()));
    impl_->originalInfo = new WaveAssetOriginalInfo;
    impl_->originalInfo->Initialize(settings, NativeFormatDescription(format));
    NameRack();
    SetConnectionsWithSequence();
}

WaveAsset::WaveAsset(boost::intrusive_ptr<AssetSpecifier> specifier, const hbe::AudioFormat& format,
                     const SequencePtr& sourceSequence)
    : WaveAsset(std::move(specifier), zvcore::UTF16String(), format, nullptr, sourceSequence)
{
}

// Restores what SerializeOut wrote, part by part. Unreadable metadata or import settings are
// traced and give way to empty or default ones, while a sequence that cannot be rebuilt stays null
// and makes CreateFromSerialized return nothing.
WaveAsset::WaveAsset(const zvcore::proplist::PropList& list) : impl_(std::make_unique<Impl>())
{
    SetAssetSpecifier(GetAssetSpecifierFromRecoveryData(list));
    boost::intrusive_ptr<Metadata> metadata(new Metadata);
    const zvcore::proplist::PropList* stored = list.GetSubList(kAssetKey_Metadata);
    if (!stored || !metadata->SerializeIn(*stored)) {
        TraceLine("restored metadata: none stored, or unreadable; starting empty");
        metadata = NewEmptyMetadata();
    }
    SetMetadata(metadata);

    if (const zvcore::proplist::PropList* sequence = list.GetSubList(kAssetKey_AudioSourceSequence)) {
        zvcore::UTF16String why;
        impl_->sequence = hbe::AudioSourceSequence::CreateFromSerialized(*sequence, &why);
        if (impl_->sequence)
            metadata->SetReadyForUse(impl_->sequence->GetSampleRate());
        else
            TraceLine("restored sequence: " + zvcore::UTF16to8(why));
    }

    zvcore::UTF16String description, pluginSettings;
    const bool haveDescription = list.GetValue(kAssetKey_OriginalInfoDescription, description);
    const bool havePluginSettings = list.GetValue(kAssetKey_OriginalInfoPluginSettings, pluginSettings);
    impl_->originalInfo = new WaveAssetOriginalInfo;
    if (!haveDescription || !havePluginSettings || !impl_->sequence)
        return;

    // A record without a specifier restores settings of no handler.
    const boost::intrusive_ptr<AssetSpecifier> specifier = GetAssetSpecifier();
    const hbe::PlioxHandlerID handler = specifier ? specifier->GetPlioxHandlerID() : hbe::PlioxHandlerID();
    hbe::PlioxPrivateSettings privateSettings(handler);
    if (!privateSettings.SetSerialized(pluginSettings))
        TraceLine("restored import settings: unreadable, the handler's defaults are used");
    impl_->originalInfo->Initialize(new hbe::PlioxAudioFileSettings(impl_->sequence->GetAudioFormat(),
                                                                    impl_->sequence->GetDuration(), handler,
                                                                    privateSettings),
                                    description);

    NameRack();
    const zvcore::proplist::PropList* rackSettings = list.GetSubList(kAssetKey_EffectsRack);
    if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetEffectsRack(); rack && rackSettings) {
        zvcore::proplist::PropList copy(*rackSettings);
        const boost::intrusive_ptr<zvaudiofilterhost::PresetData> preset(new zvaudiofilterhost::PresetData(copy));
        if (!rack->LoadSettings(*preset))
            TraceLine("restored effects rack: its settings were refused");
    }
    SetConnectionsWithSequence();
}

WaveAsset::~WaveAsset()
{
    // The connection is cut first. An end delivered during the abort would otherwise run
    // OnConformFinished on an object being destroyed, and the counted pointers it makes from this
    // would drop the count to zero a second time. The sequence is then stopped and taken offline
    // before the job is aborted.
    impl_->conformConnection.disconnect();
    if (impl_->sequence) {
        impl_->sequence->StopGeneratePeakData();
        impl_->sequence->SetOffline(true);
    }
    if (const JobPtr job = GetCurrentProcessingJob(false))
        hbe::AsyncQueueManager::EmergencyAbort(job);
}

void WaveAsset::StartConform(const boost::intrusive_ptr<hbe::MediaReader>& reader)
{
    const boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings = impl_->originalInfo->GetSettings();
    // The expected length stands in for the real one in GetConformingDuration and is handed out
    // beside the real one when the job ends.
    if (settings)
        settings->SetConformingSampleCount(reader->GetDuration());
    const zvcore::UTF16String media = reader->GetMediaName();
    const boost::intrusive_ptr<hbe::ConformOperation> job(new hbe::ConformOperation(
        zvcore::utility::ReplaceInString(GetLocString("$$$/app/asset/ReadingFileProgressDescription=Reading @0..."), media),
        zvcore::utility::ReplaceInString(GetLocString("$$$/app/asset/ReadingFileDescription=Read @0"), media), reader));
    // Queued before it is handed in: a job the queue refuses would stay current for ever, and ending
    // it here would announce an asset nobody holds yet. Its end is delivered on this (the main)
    // thread, so it cannot come before the asset has connected to it.
    if (!hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Conform)) {
        TraceLine("the conform of \"" + zvcore::UTF16to8(media) + "\" could not be queued; the file stays unread");
        if (settings)
            settings->SetConformingSampleCount(0);
        MarkNotReadToTheEnd(GetLocString("$$$/app/asset/CancelledFileDescription= (Canceled)"));
        NameRack();
        return;
    }
    // Connected before StartNewJob so that this slot runs ahead of those the job bookkeeping adds
    // to the same group. The slot holds a bare this, which is why the destructor cuts it by hand.
    impl_->conformConnection = job->ConnectProcessingFinished(
        [this](boost::intrusive_ptr<hbe::AsyncOperation> finished) { OnConformFinished(std::move(finished)); }, kJobGroup);
    StartNewJob(job);
}

// Puts the suffix between title and extension, so "take.mp3" with " (Canceled)" becomes "take
// (Canceled).mp3". Only the path held in the specifier changes; the file on disk is not renamed.
// An asset without a path gets the suffix on its sequence's name.
void WaveAsset::MarkNotReadToTheEnd(const zvcore::UTF16String& suffix)
{
    const boost::intrusive_ptr<AssetSpecifier> specifier = GetAssetSpecifier();
    if (specifier && specifier->HasPath()) {
        const zvcore::filesupport::File file(specifier->GetPath());
        specifier->SetPath(
            zvcore::filesupport::File(file.Parent(), file.GetTitle() + suffix + file.GetExtension(true)).FullPath());
    } else if (impl_->sequence) {
        impl_->sequence->SetName(impl_->sequence->GetName() + suffix);
    }
}

// --- Asset

zvcore::UTF16String WaveAsset::GetDisplayName(bool withExtension) const
{
    zvcore::UTF16String name = Asset::GetDisplayName(withExtension);
    if (name.empty() && impl_->sequence)
        name = impl_->sequence->GetName();
    return name;
}

const zvcore::utility::Guid& WaveAsset::GetType() const { return kWaveAssetID; }

void WaveAsset::Activate()
{
    if (const JobPtr job = GetCurrentProcessingJob(false))
        hbe::AsyncQueueManager::SetHighPriority(job);
    if (impl_->sequence)
        impl_->sequence->SetHighPriority(true);
}

int64_t WaveAsset::GetDuration() const { return impl_->sequence ? impl_->sequence->GetDuration() : 0; }

void WaveAsset::GetAudioFormat(hbe::AudioFormat& format) const
{
    // Without a sequence the caller's format is overwritten with a default-constructed one, not
    // left as it was.
    format = impl_->sequence ? impl_->sequence->GetAudioFormat() : hbe::AudioFormat();
}

bool WaveAsset::HasAudio() const { return true; }
bool WaveAsset::HasVideo() const { return false; }

boost::intrusive_ptr<zvplayer::Player> WaveAsset::CreatePlayer() { return hbe::NewPlayerFactory::Create(impl_->sequence); }

boost::intrusive_ptr<zvplayer::Player> WaveAsset::CreatePreviewPlayer()
{
    return hbe::NewPlayerFactory::Create(impl_->previewSequence);
}

void WaveAsset::SetFullPath(const zvcore::UTF16String& path)
{
    Asset::SetFullPath(path);
    NameRack();
}

// --- own slots

int64_t WaveAsset::GetConformingDuration() const
{
    // During a conform the sequence has no audio yet, as it is added only at the end. For a file
    // of 480000 samples GetDuration gives 0 until then and this gives 480000.
    if (IsDecompressing())
        if (const auto settings = impl_->originalInfo->GetSettings())
            return settings->GetConformingSampleCount();
    return GetDuration();
}

void WaveAsset::SetAssetReadyForClose()
{
    // conformConnection stays in place, unlike in the destructor, so an end delivered for the
    // aborted job still reaches OnConformFinished.
    if (const JobPtr job = GetCurrentProcessingJob(false))
        hbe::AsyncQueueManager::EmergencyAbort(job);
}

// Drops whatever the list held and writes the record that the restoring constructor reads. Both
// original-info texts are set even when empty, because the restore goes no further than them if
// either key is absent.
void WaveAsset::SerializeOut(zvcore::proplist::PropList& list) const
{
    list.Clear();
    if (const boost::intrusive_ptr<AssetSpecifier> specifier = GetAssetSpecifier())
        AddAssetSpecifierToRecoveryData(specifier, list);
    zvcore::proplist::PropList* metadataList = list.NewSubList(kAssetKey_Metadata);
    const boost::intrusive_ptr<Metadata> metadata = GetMetadata();
    if (metadata && impl_->sequence)
        metadata->SerializeOut(*metadataList, impl_->sequence->GetSampleRate());
    zvcore::proplist::PropList* sequenceList = list.NewSubList(kAssetKey_AudioSourceSequence);
    if (impl_->sequence)
        impl_->sequence->SerializeOut(*sequenceList);
    zvcore::proplist::PropList* rackList = list.NewSubList(kAssetKey_EffectsRack);
    if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetEffectsRack()) {
        // The preset is built on the sublist itself, so that SaveSettings fills the record.
        const boost::intrusive_ptr<zvaudiofilterhost::PresetData> preset(new zvaudiofilterhost::PresetData(*rackList));
        rack->SaveSettings(*preset);
    }
    zvcore::UTF16String description, pluginSettings;
    if (impl_->originalInfo) {
        description = impl_->originalInfo->GetFormatDescription();
        if (const auto settings = impl_->originalInfo->GetSettings())
            pluginSettings = settings->GetPrivateSettings().GetSerialized();
    }
    list.SetValue(kAssetKey_OriginalInfoDescription, description);
    list.SetValue(kAssetKey_OriginalInfoPluginSettings, pluginSettings);
    // The flag marks a record taken while the file was still being read, whose sequence has not
    // received its audio; CheckSerializedDataForConformFlag looks for it.
    list.SetValue(kAssetKey_IsConforming, IsDecompressing());
}

// --- queries

WaveAsset::SequencePtr WaveAsset::GetAudioSourceSequence(bool preview) const
{
    return preview ? impl_->previewSequence : impl_->sequence;
}

bool WaveAsset::IsAudioSourceSequence(const hbe::AudioSourceSequence* sequence) const
{
    // Null matches nothing, even when the asset has no sequence itself. The preview sequence does
    // not count.
    return sequence && impl_->sequence.get() == sequence;
}

bool WaveAsset::HasAudioPreviewSequence() const { return impl_->previewSequence != nullptr; }
bool WaveAsset::IsPreviewSeqenceFinished() const { return impl_->previewFinished; }

boost::intrusive_ptr<hbe::AudioHvCompRack> WaveAsset::GetEffectsRack() const
{
    return impl_->sequence ? impl_->sequence->GetAudioHvCompRack() : nullptr;
}

boost::intrusive_ptr<WaveAssetOriginalInfo> WaveAsset::GetOriginalInfo() const { return impl_->originalInfo; }

bool WaveAsset::IsDecompressing() const
{
    const JobPtr job = GetCurrentProcessingJob(false);
    return job && dynamic_cast<hbe::ConformOperation*>(job.get()) != nullptr;
}

// The question is about the handler in the original info, not about the path. With
// withoutChangingFormat the handler must also take the asset's present format as it is; without
// settings the answer is no.
bool WaveAsset::CanExport(bool withoutChangingFormat) const
{
    const auto settings = impl_->originalInfo ? impl_->originalInfo->GetSettings() : nullptr;
    if (!settings)
        return false;
    if (!withoutChangingFormat)
        return hbe::PlioxHost::Instance().CanExport(settings->GetHandlerID());
    hbe::AudioFormat format;
    GetAudioFormat(format);
    return hbe::PlioxHost::Instance().CanExportWithoutChangingFormat(settings->GetHandlerID(), format);
}

// --- changes

void WaveAsset::SetAudioPreviewSequence(const SequencePtr& sequence) { impl_->previewSequence = sequence; }

// Describes the asset as a native wave file of the given format without touching the samples. The
// handler is changed in both the settings and the specifier so that they agree, and both counts
// are carried over, so a conform still running keeps its expected length.
void WaveAsset::ResetAudioFormat(const hbe::AudioFormat& format, const zvcore::UTF16String& description)
{
    int64_t sampleCount = 0, conformingCount = 0;
    if (const auto current = impl_->originalInfo ? impl_->originalInfo->GetSettings() : nullptr) {
        sampleCount = current->GetSampleCount();
        conformingCount = current->GetConformingSampleCount();
    }
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings(
        new hbe::PlioxAudioFileSettings(format, sampleCount, NativeWaveHandler()));
    settings->SetConformingSampleCount(conformingCount);
    if (const boost::intrusive_ptr<AssetSpecifier> specifier = GetAssetSpecifier())
        specifier->SetPlioxHandlerID(NativeWaveHandler());
    impl_->originalInfo = new WaveAssetOriginalInfo;
    impl_->originalInfo->Initialize(settings, description.empty() ? NativeFormatDescription(format) : description);
}

void WaveAsset::RescanPeakBlocks(bool force)
{
    // force is only passed on: it does not start a scan for an asset whose audio has not been
    // edited.
    if (impl_->peaksStale && impl_->sequence)
        impl_->sequence->TryRescanPeak(force);
}

// Only a complete save of the document's own audio moves the asset to the new file; other exports
// and failed ones leave it as it was.
void WaveAsset::OnExportFinished(boost::intrusive_ptr<hbe::AsyncOperation> job)
{
    auto* save = dynamic_cast<hbe::ExportAudioOperation*>(job.get());
    if (!save || !save->DidSaveComplete() || save->GetExportType() != kExportType_SaveOwnAudio)
        return;
    const zvcore::UTF16String savedPath = save->GetFileName();
    boost::intrusive_ptr<AssetSpecifier> specifier = GetAssetSpecifier();
    // The asset's sequence reads its audio from the file it was opened from; a save over that file
    // replaced it, and crash recovery must then find the audio in the file now there.
    const bool overSource = specifier && specifier->HasPath() && !savedPath.empty() &&
                            zvcore::filesupport::File(specifier->GetPath()) == zvcore::filesupport::File(savedPath);
    if (!specifier) {
        specifier = new AssetSpecifier;
        SetAssetSpecifier(specifier);
    }
    // The path moves only now, after overSource has compared the old one with the saved path.
    specifier->SetPath(savedPath);
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings;
    if (save->GetSettings(settings))
        specifier->SetPlioxHandlerID(settings->GetHandlerID());
    if (save->IsNewMediaFile()) {
        impl_->originalInfo = new WaveAssetOriginalInfo;
        impl_->originalInfo->Initialize(settings, save->GetFormatDescription());
    }
    boost::intrusive_ptr<hbe::XmpMetadata> xmp;
    if (const boost::intrusive_ptr<Metadata> metadata = GetMetadata(); metadata && save->GetXmpMetadata(xmp)) {
        if (!metadata->InitializeXmp(*xmp))
            TraceLine("the saved file's XMP packet could not be taken up");
    }
    if (overSource && impl_->sequence) {
        zvcore::UTF16String why;
        // why belongs to the opening alone: a refusal by RebaseOnSavedFile, which is not given it,
        // is traced without a reason of its own.
        const auto reader = hbe::MediaReader::OpenAudioFile(zvcore::UTF16to8(savedPath), &why);
        // A compressed file is not read in place: the sequence keeps its conformed audio, which
        // the save left alone.
        if (!reader || !impl_->sequence->RebaseOnSavedFile(reader))
            TraceLine("the sequence stays on its audio; the saved file cannot be read in its place" +
                      (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    // Raised even if the sequence could not move to the saved file, because the path has changed
    // in any case.
    NotifyNameChanged();
}

// --- signals

WaveAssetNameChangedSignal& WaveAsset::GetNameChangedSignal() { return impl_->nameChanged; }
WaveAssetFormatChangedSignal& WaveAsset::GetAssetFormatChangedSignal() { return impl_->formatChanged; }
WaveAssetAudioChangedSignal& WaveAsset::GetAssetAudioChangedSignal() { return impl_->audioChanged; }
WaveAssetDecompressFinishedSignal& WaveAsset::GetDecompressFinishedSignal() { return impl_->decompressFinished; }

// --- handlers

void WaveAsset::NameRack()
{
    // Run from the constructors, this reaches WaveAsset's own GetDisplayName even for a
    // VideoAsset, whose override would need an impl_ that does not exist yet.
    if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetEffectsRack())
        rack->SetName(GetLocString("$$$/app/WaveAsset/RackNamePrefix=File: ") + GetDisplayName(true));
}

// The first two slots pass the sequence's changes to the handlers below; the third listens to the
// asset's own preview signal. All three hold a bare this and rely on the scoped connections to end
// with the asset.
void WaveAsset::SetConnectionsWithSequence()
{
    if (!impl_->sequence)
        return;
    impl_->formatConnection = impl_->sequence->GetFormatChangedSignal().connect(
        [this](boost::intrusive_ptr<hbe::AudioSequence> sequence, const hbe::AudioFormat& previous,
               const hbe::AudioFormat& now) { OnSequenceFormatChanged(std::move(sequence), previous, now); });
    impl_->audioConnection = impl_->sequence->GetAudioChangedSignal().connect(
        [this](boost::intrusive_ptr<hbe::AudioSequence> sequence, int64_t start, int64_t removed, int64_t inserted) {
            OnSequenceAudioChanged(std::move(sequence), start, removed, inserted);
        });
    impl_->previewConnection = GetPreviewProcessingFinishedSignal().connect(
        [this](boost::intrusive_ptr<hbe::AsyncOperation> job) { OnPreviewJobProcessingFinished(std::move(job)); });
}

// Needs an asset that somebody already holds: the temporary pointer raises the count and lowers it
// again, and from a constructor that would bring it to zero and delete the object. The rack is
// renamed first so that listeners find the new name there.
void WaveAsset::NotifyNameChanged()
{
    NameRack();
    impl_->nameChanged(boost::intrusive_ptr<WaveAsset>(this));
}

// Takes up what was read, in whatever way the conform ended. Say 480000 samples were expected and
// the job is cancelled after 120000: the name gets the partial mark, the 120000 samples are added,
// and decompressFinished goes out with false, 480000 and 120000. With nothing read the name gets
// the canceled mark and the duration is 0.
void WaveAsset::OnConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> job)
{
    auto* conform = dynamic_cast<hbe::ConformOperation*>(job.get());
    if (!conform)
        return;
    const bool completed = job->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    hbe::AudioSelection audio;
    conform->GetAudioData(audio);
    if (!completed) {
        // The file was not read to its end: its name says so, and a save cannot quietly replace
        // the whole file by the part that was read.
        const zvcore::UTF16String suffix =
            GetLocString(audio.empty() ? "$$$/app/asset/CancelledFileDescription= (Canceled)"
                                       : "$$$/app/asset/PartialFileDescription= (Partial)");
        MarkNotReadToTheEnd(suffix);
        NotifyNameChanged();
    }
    if (!audio.empty() && impl_->sequence)
        impl_->sequence->AddAudio(audio, true);
    const auto settings = impl_->originalInfo->GetSettings();
    // The expected length has to be read before it is cleared, and the duration after the audio
    // was added. Listeners are told last, when the asset is already in its final state.
    const int64_t expected = settings ? settings->GetConformingSampleCount() : 0;
    const int64_t duration = GetDuration();
    if (settings)
        settings->SetConformingSampleCount(0);
    impl_->decompressFinished(boost::intrusive_ptr<WaveAsset>(this), completed, expected, duration);
}

void WaveAsset::OnPreviewJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> job)
{
    impl_->previewFinished = job && job->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
}

void WaveAsset::OnSequenceAudioChanged(boost::intrusive_ptr<hbe::AudioSequence> sequence, int64_t start, int64_t removed,
                                       int64_t inserted)
{
    // The flag is raised before the change is passed on, so a listener that calls RescanPeakBlocks
    // at once gets its scan. A change with 0 removed and 0 inserted is passed on but leaves the
    // flag alone.
    if (!impl_->peaksStale && (removed > 0 || inserted >= 1))
        impl_->peaksStale = true;
    impl_->audioChanged(std::move(sequence), start, removed, inserted);
}

// Keeps the file settings in step with the sequence: the existing settings object is altered in
// place, where ResetAudioFormat would make a new one. Listeners come last and so find the settings
// and the rack's name already up to date.
void WaveAsset::OnSequenceFormatChanged(boost::intrusive_ptr<hbe::AudioSequence>, const hbe::AudioFormat& previous,
                                        const hbe::AudioFormat& now)
{
    if (const auto settings = impl_->originalInfo ? impl_->originalInfo->GetSettings() : nullptr)
        settings->SetAudioFormat(now);
    NameRack();
    impl_->formatChanged(boost::intrusive_ptr<WaveAsset>(this), previous, now);
}

} // namespace app
