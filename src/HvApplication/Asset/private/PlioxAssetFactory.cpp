#include "Asset/PlioxAssetFactory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Constants/ModuleConstants.h"
#include "Localization/LocString.h"
#include "Localization/ReplaceAllOccurrences.h"
#include "Metadata/Metadata.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MarkerChunks.h"
#include "hbe/MediaReader.h"
#include "hbe/MetadataResource.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/Guid.h"

namespace app::PlioxAssetFactory {

namespace {

using zvcore::utility::Guid;
using Host = hbe::PlioxHost;
using WrapperPtr = std::unique_ptr<hbe::PlioxFileWrapper>;

constexpr int32_t kFactoryErrorCode = 1;

const char* const kNoContentKey =
    "$$$/HvApplication/PlioxAssetFactory/NoContent=This file has neither video nor audio data.";
const char* const kAllFailedKey =
    "$$$/HvApplication/PlioxAssetFactory/AllFailed=File not supported by any currently registered plug-ins.";
const char* const kGetSettingsKey = "$$$/HvApplication/PlioxAssetFactory/GetSettings=Failed to get metadata "
                                    "resources and settings information for this file.";
const char* const kCacheMetadataKey =
    "$$$/HvApplication/PlioxAssetFactory/CacheMetadata=Failed to cache metadata resources for this file.";
const char* const kTooLargeKey = "$$$/HvApplication/PlioxAssetFactory/MetadataTooLargeWarning=Non-Audio data "
                                 "exceeds 100 MB and will not be read.";
const char* const kXmpReadKey = "$$$/HvApplication/PlioxAssetFactory/XmpReadWarning=Metadata was found in the "
                                "file but it is corrupted and could not be read.";
const char* const kAudioPostfixKey = "$$$/HvApplication/PlioxAssetFactory/AudioFilePostfix=_audio";
const char* const kMarkersLeftOutKey = "$$$/HvApplication/PlioxAssetFactory/MarkersLeftOutWarning=The file holds "
                                       "more markers than are read: the first @0 were read, @1 were left out.";

/// Bit 0 of an error record's flags (the handler tried a file type it does not declare).
constexpr uint32_t kFlagBit0 = 1u;
/// The error code of a handler that does not recognise the file at all.
constexpr int32_t kCodeNotRecognized = -1;

// The natives that may declare an extension, in the order they are preferred; the two container
// readers swap places for the extensions of the category table.
constexpr std::array<int, 8> kPreferredNatives = {
    Host::kNativePlugin_Wave, Host::kNativePlugin_Aiff,         Host::kNativePlugin_Mp3, Host::kNativePlugin_Dolby,
    Host::kNativePlugin_LSF,  Host::kNativePlugin_ImportBridge, Host::kNativePlugin_MF,  Host::kNativePlugin_Mp2};
constexpr std::array<int, 8> kPreferredNativesUncategorised = {
    Host::kNativePlugin_Wave, Host::kNativePlugin_Aiff, Host::kNativePlugin_Mp3,          Host::kNativePlugin_Dolby,
    Host::kNativePlugin_LSF,  Host::kNativePlugin_MF,   Host::kNativePlugin_ImportBridge, Host::kNativePlugin_Mp2};
// The natives every file may be tried with at last, in this order.
constexpr std::array<int, 8> kAllNatives = {
    Host::kNativePlugin_Wave,         Host::kNativePlugin_Aiff,  Host::kNativePlugin_LSF, Host::kNativePlugin_MF,
    Host::kNativePlugin_ImportBridge, Host::kNativePlugin_Dolby, Host::kNativePlugin_Mp3, Host::kNativePlugin_Mp2};

/// Bytes `first`..`first`+7 of the identifier (text order), read big-endian as a signed number.
int64_t Half(const Guid& id, size_t first)
{
    uint64_t value = 0;
    for (size_t i = first; i < first + 8; ++i)
        value = (value << 8) | id.Bytes()[i];
    return int64_t(value);
}

/// Identifiers ordered by their two halves compared as signed numbers, the first half first.
struct GuidOrder {
    bool operator()(const Guid& a, const Guid& b) const
    {
        const int64_t a0 = Half(a, 0), b0 = Half(b, 0);
        if (a0 != b0)
            return a0 < b0;
        return Half(a, 8) < Half(b, 8);
    }
};
using GuidSet = std::set<Guid, GuidOrder>;

/// The category of an extension (without its dot) in the table, compared as it is: 0 when it is
/// not listed. The table is constant: a look-up never adds to it.
int ExtensionCategory(const zvcore::UTF16String& extension)
{
    const auto found = kPlioxAssetFactoryExtensions.find(extension);
    return found == kPlioxAssetFactoryExtensions.end() ? 0 : found->second;
}

hbe::ExtendedErrorInfo FactoryError(const char* key) { return hbe::ExtendedErrorInfo(kFactoryErrorCode, GetLocString(key)); }

/// Whether the new record `candidate` replaces `best` among the failures of one phase. The phase
/// of every installed handler keeps a failure of a handler that declared the type over one of a
/// handler that did not (flag bit 0).
bool Replaces(const hbe::ExtendedErrorInfo& best, const hbe::ExtendedErrorInfo& candidate, bool allPhase)
{
    if (!best.HasError())
        return true;
    const bool bestFlagged = (best.GetFlags() & kFlagBit0) != 0;
    const bool candidateFlagged = (candidate.GetFlags() & kFlagBit0) != 0;
    if (!allPhase && bestFlagged && !candidateFlagged)
        return true;
    if (allPhase && candidateFlagged && !bestFlagged)
        return false;
    const bool bestUnknown = best.GetErrorCode() == kCodeNotRecognized;
    const bool candidateUnknown = candidate.GetErrorCode() == kCodeNotRecognized;
    if (bestUnknown && !candidateUnknown)
        return true;
    if (!bestUnknown && candidateUnknown)
        return false;
    return best.GetErrorText().size() < candidate.GetErrorText().size();
}

/// One search for a handler that opens the file: the order the handlers are tried in, those
/// already tried, and the options every attempt shares. Made for one call and dropped with it.
class HandlerSearch {
public:
    HandlerSearch(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params);

    /// The opened file, with its record (warnings included) in `error`; null when none opened it,
    /// with the most telling failure, or a cleared record after a cancel, in `error`.
    WrapperPtr Run(hbe::ExtendedErrorInfo& error);

private:
    enum class Outcome { kSkipped, kFailed, kCancelled, kOpened };

    Outcome Attempt(const Guid& handler, hbe::ExtendedErrorInfo& record, WrapperPtr& opened);

    boost::intrusive_ptr<AssetSpecifier> specifier_;
    AssetCreationParams params_;
    zvcore::UTF16String extension_;
    std::vector<Guid> preferred_;
    GuidSet preferredSet_;
    GuidSet declaring_;
    GuidSet tried_;
    std::vector<Guid> all_;
    GuidSet allSet_;
    hbe::PlioxReaderOpenOptions options_;
};

HandlerSearch::HandlerSearch(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params)
    : specifier_(std::move(specifier)), params_(params)
{
    // The extension as file types list it: without its dot, unless it is the dot alone.
    extension_ = zvcore::filesupport::File(specifier_->GetPath()).GetExtension(true);
    if (extension_.size() > 1 && extension_.front() == u'.')
        extension_.erase(0, 1);

    const std::shared_ptr<const std::vector<hbe::PlioxInfo>> list = Host::Instance().GetPlugInInfoList();
    const std::vector<hbe::PlioxInfo>& plugins = *list;
    for (const hbe::PlioxInfo& plugin : plugins)
        for (const hbe::PlioxFileTypeInfo& type : plugin.Inputs)
            for (const zvcore::UTF16String& listed : type.Extensions)
                if (listed == extension_)
                    declaring_.insert(plugin.ID);

    const int category = ExtensionCategory(extension_);
    for (int native : (category >= 1 && category <= 6) ? kPreferredNatives : kPreferredNativesUncategorised) {
        const Guid id = Host::GetNativeHandlerID(native);
        if (declaring_.erase(id) == 0)
            continue;
        if (!id.IsNil() && preferredSet_.insert(id).second)
            preferred_.push_back(id);
    }
    // Plug-ins before the natives, the highest identifier first.
    for (const Guid& id : declaring_)
        if (!id.IsNil() && preferredSet_.insert(id).second)
            preferred_.insert(preferred_.begin(), id);

    for (int native : kAllNatives) {
        const Guid id = Host::GetNativeHandlerID(native);
        if (allSet_.insert(id).second)
            all_.push_back(id);
    }
    // Installed plug-ins before the natives, the last-listed first.
    for (const hbe::PlioxInfo& plugin : plugins)
        if (allSet_.insert(plugin.ID).second)
            all_.insert(all_.begin(), plugin.ID);
}

HandlerSearch::Outcome HandlerSearch::Attempt(const Guid& handler, hbe::ExtendedErrorInfo& record, WrapperPtr& opened)
{
    if (!tried_.insert(handler).second)
        return Outcome::kSkipped;
    auto wrapper = std::make_unique<hbe::PlioxFileWrapper>();
    options_.interactive = params_.interactiveOpen;
    options_.cancelled = false;
    options_.privateSettings = specifier_->GetPrivateSettings();
    const bool ok = Host::Instance().OpenFileWithOptions(specifier_->GetPath(), handler, *wrapper, options_);
    record = wrapper->GetErrorInfo();
    if (options_.cancelled) {
        record.SetWasCancelled();
        return Outcome::kCancelled;
    }
    if (!ok)
        return Outcome::kFailed;
    const boost::intrusive_ptr<hbe::MediaReader> reader = wrapper->GetMediaReader();
    if (!reader || (reader->GetAudioFormat().GetChannelCount() == 0 && reader->GetVideoFrameCount() == 0))
        record = FactoryError(kNoContentKey);
    opened = std::move(wrapper);
    return Outcome::kOpened;
}

WrapperPtr HandlerSearch::Run(hbe::ExtendedErrorInfo& error)
{
    WrapperPtr opened;
    hbe::ExtendedErrorInfo ownError;
    const Guid own = specifier_->GetPlioxHandlerID().handlerID;
    if (!own.IsNil()) {
        switch (Attempt(own, ownError, opened)) {
        case Outcome::kOpened: error = ownError; return opened;
        case Outcome::kCancelled: error.Clear(); return nullptr;
        default: break;
        }
    }

    hbe::ExtendedErrorInfo preferredBest, allBest;
    if (params_.searchHandlers) {
        // Both phases end at the first open and at a cancel. A handler passed over because it was
        // tried already adds no failure of its own.
        auto phase = [&](const std::vector<Guid>& handlers, hbe::ExtendedErrorInfo& best, bool allPhase) {
            for (const Guid& id : handlers) {
                hbe::ExtendedErrorInfo record;
                switch (Attempt(id, record, opened)) {
                case Outcome::kOpened: error = record; return true;
                case Outcome::kCancelled:
                    error.Clear();
                    error.SetWasCancelled();
                    return true;
                case Outcome::kFailed:
                    if (Replaces(best, record, allPhase))
                        best = record;
                    break;
                case Outcome::kSkipped: break;
                }
            }
            return false;
        };
        if (phase(preferred_, preferredBest, false))
            return opened;
        // Levels 0 and 1 stop after the handlers that declare the extension; any other (compared
        // unsigned, so negative ones too) goes on to every installed handler.
        if (uint32_t(params_.handlerSearchLevel) > 1 && phase(all_, allBest, true))
            return opened;
    }

    if (ownError.HasError())
        error = ownError;
    else if (preferredBest.HasError())
        error = preferredBest;
    else if (allBest.HasError())
        error = allBest;
    else
        error = FactoryError(kAllFailedKey);
    return nullptr;
}

/// The file's metadata: its resources cached away from the file, and its XMP packet. Null when the
/// settings or resources cannot be read (the reason in `error`); warnings are added to `error`.
boost::intrusive_ptr<Metadata> ReadMetadata(const hbe::PlioxFileWrapper& file, const AssetSpecifier& specifier,
                                            const hbe::MediaReader& reader, hbe::ExtendedErrorInfo& error)
{
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings;
    if (!file.GetSettings(settings) || !settings) {
        error = FactoryError(kGetSettingsKey);
        return nullptr;
    }
    hbe::MetadataResourceList resources, cached;
    bool tooLarge = false;
    if (!settings->GetMetadata(resources) || !Metadata::CreateCachedResourceList(resources, cached, tooLarge)) {
        error = FactoryError(kCacheMetadataKey);
        return nullptr;
    }
    if (tooLarge)
        error.AddWarning(GetLocString(kTooLargeKey), false);

    const bool readerCarriesXmp = reader.DeliversXmp();
    boost::intrusive_ptr<Metadata> metadata(new Metadata);
    const bool initialized = metadata->Initialize(cached, readerCarriesXmp);
    bool corrupt = false;
    if (!readerCarriesXmp)
        metadata->InitializeFromFile(specifier.GetPath(), corrupt);
    if (!initialized || corrupt)
        error.AddWarning(GetLocString(kXmpReadKey), false);
    return metadata;
}

/// The name of the audio asset of a video file: the reader's name of the file with "/" made "-",
/// without its extension, and the audio postfix.
zvcore::UTF16String AudioNameOf(const hbe::MediaReader& reader)
{
    zvcore::UTF16String name = reader.GetDisplayName(true);
    ReplaceAllOccurrences(name, u"/", u"-");
    // Rooted, so that the name is taken as it is, whatever the current folder.
    const zvcore::UTF16String extension = zvcore::filesupport::File(u"/" + name).GetExtension(true);
    if (!extension.empty() && extension.size() <= name.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.erase(name.size() - extension.size());
    return name + GetLocString(kAudioPostfixKey);
}

/// The assets of an opened file (see Create).
void BuildAssets(const AssetSpecifier& specifier, const AssetCreationParams& params, hbe::PlioxFileWrapper& file,
                 std::vector<boost::intrusive_ptr<Asset>>& assets, hbe::ExtendedErrorInfo& error)
{
    boost::intrusive_ptr<hbe::PlioxAudioFileSettings> settings;
    if (!file.GetSettings(settings) || !settings) {
        error = FactoryError(kGetSettingsKey);
        return;
    }
    // The specifier records the handler and handler settings that actually opened the file.
    boost::intrusive_ptr<AssetSpecifier> opened(new AssetSpecifier(specifier.GetPath(), settings->GetHandlerID(),
                                                                   settings->GetPrivateSettings().GetSerialized()));
    const boost::intrusive_ptr<hbe::MediaReader> reader = file.GetMediaReader();
    boost::intrusive_ptr<Metadata> metadata;
    if (reader)
        metadata = ReadMetadata(file, specifier, *reader, error);

    if (!reader || reader->GetVideoFrameCount() == 0) {
        if (boost::intrusive_ptr<Asset> wave = WaveAsset::Create(opened, file, metadata))
            assets.push_back(std::move(wave));
        return;
    }

    // The video asset makes its metadata read-only, so the audio asset gets a copy of its own.
    boost::intrusive_ptr<Metadata> audioMetadata = metadata;
    if (params.createVideoAsset) {
        if (params.createAudioAssetForVideo && metadata)
            if (boost::intrusive_ptr<Metadata> clone = metadata->Clone())
                audioMetadata = std::move(clone);
        if (boost::intrusive_ptr<Asset> video = VideoAsset::Create(opened, file, metadata))
            assets.push_back(std::move(video));
    }
    const hbe::AudioFormat audioFormat = reader->GetAudioFormat();
    if (!params.createAudioAssetForVideo || audioFormat.GetChannelCount() < 1)
        return;
    boost::intrusive_ptr<AssetSpecifier> audioSpecifier(new AssetSpecifier(
        zvcore::UTF16String(), hbe::PlioxHandlerID(Host::GetNativeHandlerID(Host::kNativePlugin_Wave)),
        zvcore::UTF16String()));
    const boost::intrusive_ptr<Asset> created = WaveAsset::Create(audioSpecifier, file, audioMetadata);
    auto* wave = dynamic_cast<WaveAsset*>(created.get());
    if (!wave)
        return;
    wave->ResetAudioFormat(audioFormat, reader->GetAudioFormatDescription());
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave->GetAudioSourceSequence(false);
    if (!sequence)
        return;
    sequence->SetName(AudioNameOf(*reader));
    assets.push_back(created);
}

/// The file opened by the first handler that can, or null (the reason in `error`).
WrapperPtr OpenFile(const boost::intrusive_ptr<AssetSpecifier>& specifier, const AssetCreationParams& params,
                    hbe::ExtendedErrorInfo& error)
{
    if (!specifier) {
        error = FactoryError(kAllFailedKey);
        return nullptr;
    }
    return HandlerSearch(specifier, params).Run(error);
}

} // namespace

void Create(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params,
            std::vector<boost::intrusive_ptr<Asset>>& assets, hbe::ExtendedErrorInfo& error)
{
    assets.clear();
    // An open that found no content still builds what the file gives (an empty wave asset).
    if (WrapperPtr file = OpenFile(specifier, params, error))
        BuildAssets(*specifier, params, *file, assets, error);
    size_t leftOut = 0;
    for (const boost::intrusive_ptr<Asset>& asset : assets)
        if (const boost::intrusive_ptr<Metadata> metadata = asset ? asset->GetMetadata() : nullptr)
            leftOut = std::max(leftOut, metadata->GetMarkersLeftOut());
    if (leftOut > 0)
        error.AddWarning(zvcore::utility::ReplaceInString(GetLocString(kMarkersLeftOutKey),
                                                          zvcore::AsciiToUTF16(std::to_string(hbe::kMaxMarkersRead)),
                                                          zvcore::AsciiToUTF16(std::to_string(leftOut))),
                         false);
}

boost::intrusive_ptr<hbe::MediaReader> CreateReader(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                    const AssetCreationParams& params, hbe::ExtendedErrorInfo& error)
{
    const WrapperPtr file = OpenFile(specifier, params, error);
    return file ? file->GetMediaReader() : nullptr;
}

boost::intrusive_ptr<hbe::MediaReader> CreateReader(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                    const AssetCreationParams& params, hbe::ExtendedErrorInfo& error,
                                                    boost::intrusive_ptr<Metadata>& metadata)
{
    const WrapperPtr file = OpenFile(specifier, params, error);
    if (!file)
        return nullptr;
    boost::intrusive_ptr<hbe::MediaReader> reader = file->GetMediaReader();
    if (reader)
        metadata = ReadMetadata(*file, *specifier, *reader, error);
    return reader;
}

} // namespace app::PlioxAssetFactory
