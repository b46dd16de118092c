/*
 * Represents one media file as a leaf of the browser and supplies its column texts, playability
 * and audio and video flags. GatherMediaReaderData opens the file, works out these values and
 * stores them in Data, from where the getters and GetDisplayTextAt read them under a lock. It is
 * reached through ProcessInThread for supported files and through RefreshColumnData for any file.
 * Before the first successful gather the media columns are empty and the flags false, while the
 * name and path are available at once.
 */
#include "Browse/FileBrowseProvider.h"

#include <mutex>
#include <string>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Asset/VideoFramesToSamples.h"
#include "Browse/BrowserColumns.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Preview/DirectFilePlaybackManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoFormat.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace app {

namespace {

// A video without audio is measured at this rate.
constexpr int kVideoOnlySampleRate = 48000;

enum class ChannelTextForm { kShort, kLong };

zvcore::UTF16String Decimal(long long value) { return zvcore::AsciiToUTF16(std::to_string(value)); }

// Mono is decided by the channel count alone, stereo and 5.1 by the exact layout. Any other layout
// is shown as its count: four channels give "4" in the short form and "4 Channel" in the long one,
// and a two-channel layout that differs from the stereo one gives "2".
zvcore::UTF16String ChannelText(const zvmediatypes::AudioChannelLayout& layout, ChannelTextForm form)
{
    if (layout.size() == 1)
        return GetLocString("$$$/app/FileBrowseProvider/Mono=Mono");
    if (layout == zvmediatypes::CreateStereoChannelLayout())
        return GetLocString("$$$/app/FileBrowseProvider/Stereo=Stereo");
    if (layout == zvmediatypes::CreateBroadcast51ChannelLayout())
        return form == ChannelTextForm::kShort ? GetLocString("$$$/app/FileBrowseProvider/51=5.1")
                                               : GetLocString("$$$/app/FileBrowseProvider/51Channel=5.1 Channel");
    const zvcore::UTF16String suffix =
        form == ChannelTextForm::kShort ? zvcore::UTF16String() : GetLocString("$$$/app/FileBrowseProvider/Channel= Channel");
    return zvcore::utility::ReplaceInString(GetLocString("$$$/app/FileBrowseProvider/NumericChannelCountFormat=@0@1"),
                                            Decimal(static_cast<long long>(layout.size())), suffix);
}

// A 16-bit type gives "16-bit" with the suffix and "16" without. The float type has complete
// strings of its own, because "(float)" comes after the place of the suffix. A type not listed
// gives an empty text.
zvcore::UTF16String BitDepthText(pliox::AudioSampleType type, bool withSuffix)
{
    const char* bits = nullptr;
    switch (type) {
    case pliox::kAudioSampleType_8Bit: bits = "$$$/hvi/UIWaveAsset/8bit=8"; break;
    case pliox::kAudioSampleType_16Bit: bits = "$$$/hvi/UIWaveAsset/16bit=16"; break;
    case pliox::kAudioSampleType_24Bit: bits = "$$$/hvi/UIWaveAsset/24bit=24"; break;
    case pliox::kAudioSampleType_32BitFloat:
        return withSuffix ? GetLocString("$$$/hvi/UIWaveAsset/32bitbit=32-bit (float)")
                          : GetLocString("$$$/hvi/UIWaveAsset/32bit=32 (float)");
    default: return {};
    }
    if (!withSuffix)
        return GetLocString(bits);
    return zvcore::utility::ReplaceInString(GetLocString("$$$/app/FileBrowseProvider/bitFormat=@0-bit"),
                                            GetLocString(bits));
}

} // namespace

// Where both mutexes of a node are needed, playabilityMutex is taken before dataMutex; new code
// has to keep that order to avoid a deadlock. `supported` is set on construction or cloning and is
// read without a lock.
struct FileBrowseProvider::Data {
    bool supported = false;

    // Guards playable and playabilityKnown.
    mutable std::mutex playabilityMutex;
    bool playable = false;
    // Tells "not playable" from "not examined yet"; IsPlayable answers false for both.
    bool playabilityKnown = false;

    // Guards the column data, hasAudio and hasVideo.
    mutable std::mutex dataMutex;
    bool mediaDataGathered = false;
    // In samples: at the file's own rate when it has audio, at kVideoOnlySampleRate when it has
    // only video. GetDisplayTextAt must choose the same rate to turn it into a time.
    int64_t duration = 0;
    zvcore::UTF16String mediaTypeText;
    int32_t sampleRate = 0;
    zvcore::UTF16String sampleRateText;
    zvcore::UTF16String channelsText;
    zvcore::UTF16String bitDepthText;
    zvcore::UTF16String audioSourceFormatText;
    zvcore::UTF16String videoSourceFormatText;
    bool hasAudio = false;
    bool hasVideo = false;

    // Also read and written under dataMutex.
    zvcore::UTF16String resolvedDirAliasPath;
};

FileBrowseProvider::FileBrowseProvider() : data_(std::make_unique<Data>()) {}

// `supported` decides whether ProcessInThread opens the file; the constructor itself reads no
// media data.
FileBrowseProvider::FileBrowseProvider(const zvcore::filesupport::File& file, bool supported)
    : data_(std::make_unique<Data>())
{
    SetDisplayName(file.GetName());
    SetSpecifier(file.FullPath());
    SetAllowsChildren(false);
    data_->supported = supported;
}

FileBrowseProvider::~FileBrowseProvider() = default;

BaseBrowseProvider::Ptr FileBrowseProvider::Clone() const
{
    Ptr clone(new FileBrowseProvider());
    CloneMembersTo(clone);
    return clone;
}

void FileBrowseProvider::CloneMembersTo(Ptr target) const
{
    auto* to = dynamic_cast<FileBrowseProvider*>(target.get());
    // A target of another class has no Data to fill, so it gets the base members only.
    if (!to) {
        BaseBrowseProvider::CloneMembersTo(target);
        return;
    }
    // The media data goes first, so the clone's notice finds it whole.
    Data& out = *to->data_;
    out.supported = data_->supported;
    {
        // The target must be a different node, since these mutexes are not recursive and would
        // otherwise be locked twice. All four are held together so that the copy is one consistent
        // state of the source.
        std::lock_guard<std::mutex> playability(data_->playabilityMutex);
        std::lock_guard<std::mutex> data(data_->dataMutex);
        std::lock_guard<std::mutex> outPlayability(out.playabilityMutex);
        std::lock_guard<std::mutex> outData(out.dataMutex);
        out.playabilityKnown = data_->playabilityKnown;
        if (data_->playabilityKnown)
            out.playable = data_->playable;
        out.mediaDataGathered = data_->mediaDataGathered;
        out.duration = data_->duration;
        out.mediaTypeText = data_->mediaTypeText;
        out.sampleRate = data_->sampleRate;
        out.sampleRateText = data_->sampleRateText;
        out.channelsText = data_->channelsText;
        out.bitDepthText = data_->bitDepthText;
        out.audioSourceFormatText = data_->audioSourceFormatText;
        out.videoSourceFormatText = data_->videoSourceFormatText;
        out.hasAudio = data_->hasAudio;
        out.hasVideo = data_->hasVideo;
    }
    // Called after the four locks are released: a getter used during the notice would lock one of
    // them again.
    BaseBrowseProvider::CloneMembersTo(target);
}

bool FileBrowseProvider::Exists() const { return zvcore::filesupport::File(GetSpecifier()).Exists(); }

zvcore::UTF16String FileBrowseProvider::GetResolvedDirAliasPath() const
{
    std::lock_guard<std::mutex> lock(data_->dataMutex);
    return data_->resolvedDirAliasPath;
}

void FileBrowseProvider::SetDirAliasTo(const zvcore::UTF16String& path)
{
    std::lock_guard<std::mutex> lock(data_->dataMutex);
    data_->resolvedDirAliasPath = path;
}

bool FileBrowseProvider::UseFilesystemForIcon(zvcore::UTF16String& path, FilesystemItemType& type,
                                              std::string& iconName) const
{
    path = GetSpecifier();
    type = kFilesystemItemType_File;
    iconName = "Document_Sm";
    return true;
}

bool FileBrowseProvider::IsPlayable() const
{
    std::lock_guard<std::mutex> lock(data_->playabilityMutex);
    return data_->playable;
}

bool FileBrowseProvider::HasAudio() const
{
    std::lock_guard<std::mutex> lock(data_->dataMutex);
    return data_->hasAudio;
}

bool FileBrowseProvider::HasVideo() const
{
    std::lock_guard<std::mutex> lock(data_->dataMutex);
    return data_->hasVideo;
}

// Audio counts only once it has been gathered, so an ordinary audio file is refused until then.
// The two extensions are accepted without any media data.
bool FileBrowseProvider::IsAllowableInMatchVolumePanel() const
{
    const zvcore::UTF16String extension = zvcore::filesupport::File(GetSpecifier()).GetExtension(true);
    std::lock_guard<std::mutex> lock(data_->dataMutex);
    return data_->hasAudio || extension == u".hvsx" || extension == u".hvcd";
}

// Zero until the file has been read.
int FileBrowseProvider::GetSampleRate() const
{
    std::lock_guard<std::mutex> lock(data_->dataMutex);
    return data_->sampleRate;
}

void FileBrowseProvider::GetSpecPartsDisplayNames(std::vector<zvcore::UTF16String>&) const {}
bool FileBrowseProvider::IsSpecifierDecendent(zvcore::UTF16String) const { return false; }
bool FileBrowseProvider::IsSpecifierAFilesystemPath() const { return true; }

void FileBrowseProvider::GetColumnDefinitions(std::vector<ColumnDefinition>& columns, zvcore::UTF16String& columnSetName)
{
    GetFilesystemColumnDefinitions(columns, columnSetName);
}

bool FileBrowseProvider::GetSortLeafVsNonLeafProvidersAt(unsigned int) { return false; }
bool FileBrowseProvider::GetSortNumericsSmartlyAt(unsigned int) { return false; }
bool FileBrowseProvider::GetUsePathEllipsisTruncation(unsigned int) { return false; }

zvcore::UTF16String FileBrowseProvider::GetDisplayTextAt(unsigned int column)
{
    // The name and the path need no media data, so these two columns are answered even when the
    // file was never opened.
    if (column == 0)
        return GetDisplayName(false);
    if (column == 8)
        return GetSpecifier();
    int64_t duration = 0;
    // Kept for a file without audio. A ten-second silent video is stored as 480000 samples, which
    // at 48000 reads as ten seconds again.
    int rate = kVideoOnlySampleRate;
    {
        std::lock_guard<std::mutex> lock(data_->dataMutex);
        if (!data_->mediaDataGathered)
            return {};
        switch (column) {
        case 1:
            duration = data_->duration;
            if (data_->hasAudio)
                rate = data_->sampleRate;
            break;
        case 2: return data_->mediaTypeText;
        case 3: return data_->sampleRateText;
        case 4: return data_->channelsText;
        case 5: return data_->bitDepthText;
        case 6: return data_->audioSourceFormatText;
        case 7: return data_->videoSourceFormatText;
        default: return {};
        }
    }
    // The time text is formatted outside the lock: it reads the document manager's settings.
    zvcore::UTF16String text;
    DocumentManager::Get().GetTimeString(text, duration, rate, true);
    return text;
}

// Reads the file on the calling thread, whether or not it was marked as supported.
void FileBrowseProvider::RefreshColumnData() { GatherMediaReaderData(); }

void FileBrowseProvider::ProcessInThread(bool)
{
    if (data_->supported)
        GatherMediaReaderData();
}

// Works in three steps: playability is stored first under its own lock, then the texts are
// prepared with no lock held, then the column data is stored in one go. Slow reads and string
// lookups therefore never block a getter.
void FileBrowseProvider::GatherMediaReaderData()
{
    const zvcore::UTF16String path = GetSpecifier();
    boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier());
    specifier->SetPath(path);
    AssetCreationParams params;
    params.SetParametersForBrowsing();
    hbe::ExtendedErrorInfo error;
    const boost::intrusive_ptr<hbe::MediaReader> reader = PlioxAssetFactory::CreateReader(specifier, params, error);
    // A file that cannot be opened is known to be unplayable. The column data is left alone, so
    // after a first failure the columns stay empty.
    if (!reader) {
        std::lock_guard<std::mutex> lock(data_->playabilityMutex);
        data_->playable = false;
        data_->playabilityKnown = true;
        return;
    }

    const hbe::AudioFormat audio = reader->GetAudioFormat();
    const hbe::VideoFormat video = reader->GetVideoFormat();
    const DirectFilePlaybackManager& preview = DirectFilePlaybackManager::Get();
    // Playability rests on the audio format and on the path not being on the preview manager's
    // list.
    const bool playable = preview.IsFormatPlayable(audio) && !preview.IsFileOnBlackList(path);
    {
        std::lock_guard<std::mutex> lock(data_->playabilityMutex);
        data_->playable = playable;
        data_->playabilityKnown = true;
    }

    // Everything the reader says is taken before the data lock; the texts are resolved there too.
    const bool hasAudio = audio.GetChannelCount() != 0;
    const bool hasVideo = video.HasVideo();
    const int64_t audioDuration = reader->GetDuration();
    const boost::rational<int64_t> frameRate = video.GetFrameRate();
    const int64_t frames = reader->GetVideoFrameCount();
    // Stays empty when the file has neither audio nor video.
    zvcore::UTF16String mediaTypeText;
    if (hasVideo)
        mediaTypeText = hasAudio ? GetLocString("$$$/app/FileBrowseProvider/AudioVideo=Audio/Video")
                                 : GetLocString("$$$/app/FileBrowseProvider/Video=Video");
    else if (hasAudio)
        mediaTypeText = GetLocString("$$$/app/FileBrowseProvider/Audio=Audio");
    const zvcore::UTF16String videoSourceFormatText = reader->GetVideoFormatDescription();
    zvcore::UTF16String sampleRateText, audioSourceFormatText, channelsText, bitDepthText;
    if (hasAudio) {
        sampleRateText = zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/FileBrowseProvider/SampleRateWUnits=@0 Hz"), Decimal(audio.GetSampleRate()));
        audioSourceFormatText = reader->GetAudioFormatDescription();
        channelsText = ChannelText(audio.GetChannelLayout(), ChannelTextForm::kShort);
        bitDepthText = BitDepthText(audio.GetSampleType(), true);
    }

    std::lock_guard<std::mutex> lock(data_->dataMutex);
    data_->hasAudio = hasAudio;
    data_->hasVideo = hasVideo;
    // The reader's duration is used unless the file has only video; then the length comes from the
    // frame count. For example, 250 frames at 25 per second last ten seconds and give 480000
    // samples. A frame rate of zero gives no length, so the stored duration is not touched.
    if (hasAudio || !hasVideo)
        data_->duration = audioDuration;
    else if (frameRate.numerator() != 0)
        // Through 128 bits: a damaged file's count and rate may not fit in 64 (then 0).
        data_->duration = VideoFramesToSamples(frames, frameRate, kVideoOnlySampleRate);
    if (!mediaTypeText.empty())
        data_->mediaTypeText = mediaTypeText;
    // Stored even without audio, which is why GetDisplayTextAt checks `hasAudio` before using it
    // as the rate.
    data_->sampleRate = audio.GetSampleRate();
    if (hasAudio) {
        data_->sampleRateText = sampleRateText;
        data_->audioSourceFormatText = audioSourceFormatText;
    }
    data_->videoSourceFormatText = videoSourceFormatText;
    if (hasAudio) {
        data_->channelsText = channelsText;
        data_->bitDepthText = bitDepthText;
    }
    // Set under the same lock as the values, so a column reader sees either no data or the whole
    // set.
    data_->mediaDataGathered = true;
}

} // namespace app
