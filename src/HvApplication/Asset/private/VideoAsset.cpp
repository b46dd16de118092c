/*
 * Makes the picture part of a media file an asset, on top of a wave asset whose sequence starts
 * empty. Create copies the video format and its description, and keeps the file's reader only when
 * it has frames. Name, frame rate and length are then asked of that reader on each call, so
 * without one they come back empty or zero. Closing goes to the reader first and then to the wave
 * part, and destruction releases the reader's video.
 */
#include "Asset/VideoAsset.h"

#include "Asset/AssetSpecifier.h"
#include "Asset/VideoFramesToSamples.h"
#include "Constants/TypeIdentifiers.h"
#include "Metadata/Metadata.h"
#include "hbe/AudioFormat.h"
#include "hbe/MediaReader.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/VideoFormat.h"
#include "zvplayer/Player.h"
#include "zvplayer/VideoPlaybackStream.h"

namespace app {

struct VideoAsset::Impl {
    hbe::VideoFormat videoFormat;
    zvcore::UTF16String videoFormatDescription;
    boost::intrusive_ptr<hbe::MediaReader> reader;
    boost::intrusive_ptr<zvplayer::VideoPlaybackStream> playbackStream;
};

boost::intrusive_ptr<Asset> VideoAsset::Create(boost::intrusive_ptr<AssetSpecifier> specifier,
                                               hbe::PlioxFileWrapper& file, boost::intrusive_ptr<Metadata> metadata)
{
    boost::intrusive_ptr<VideoAsset> asset(new VideoAsset(std::move(specifier), file, std::move(metadata)));
    if (const boost::intrusive_ptr<hbe::MediaReader> reader = file.GetMediaReader()) {
        // A reader with no frames is not kept, though its format and description are still copied
        // below, so GetVideoFormat answers even when GetFrameRate gives 0.
        if (reader->GetVideoFrameCount() != 0)
            asset->impl_->reader = reader;
        asset->impl_->videoFormat = reader->GetVideoFormat();
        asset->impl_->videoFormatDescription = reader->GetVideoFormatDescription();
    }
    return asset;
}

// The wave part is told not to read the file's audio: it gets an empty sequence and no job.
VideoAsset::VideoAsset(boost::intrusive_ptr<AssetSpecifier> specifier, hbe::PlioxFileWrapper& file,
                       boost::intrusive_ptr<Metadata> metadata)
    : WaveAsset(std::move(specifier), file, std::move(metadata), false), impl_(std::make_unique<Impl>())
{
    // The base constructor has put metadata in place by now, an empty one if none was passed in.
    if (const boost::intrusive_ptr<Metadata> own = GetMetadata())
        own->SetReadOnly(true);
}

VideoAsset::~VideoAsset()
{
    if (impl_->reader)
        impl_->reader->ReleaseVideo();
}

zvcore::UTF16String VideoAsset::GetDisplayName(bool withExtension) const
{
    // With no reader the name is empty: there is no fall back to the sequence's name as in
    // WaveAsset.
    if (!impl_->reader)
        return {};
    // Asked with its extension and cut here, so that a reader that already drops it is not cut
    // twice ("clip.final.mov" stays "clip.final").
    zvcore::UTF16String name = impl_->reader->GetDisplayName(true);
    if (withExtension)
        return name;
    // A name without a dot is left whole.
    const size_t dot = name.rfind(u'.');
    if (dot != zvcore::UTF16String::npos)
        name.erase(dot);
    return name;
}

const zvcore::utility::Guid& VideoAsset::GetType() const { return kVideoAssetID; }
bool VideoAsset::IsEditable() const { return true; }
int64_t VideoAsset::GetDuration() const { return GetVideoDuration(); }
void VideoAsset::GetAudioFormat(hbe::AudioFormat& format) const { WaveAsset::GetAudioFormat(format); }
void VideoAsset::GetVideoFormat(hbe::VideoFormat& format) const { format = impl_->videoFormat; }
bool VideoAsset::HasAudio() const { return false; }
bool VideoAsset::HasVideo() const { return true; }
boost::intrusive_ptr<zvplayer::Player> VideoAsset::CreatePlayer() { return nullptr; }

void VideoAsset::SetAssetReadyForClose()
{
    if (impl_->reader)
        impl_->reader->PrepareForClose();
    WaveAsset::SetAssetReadyForClose();
}

boost::intrusive_ptr<hbe::MediaReader> VideoAsset::GetReader() const { return impl_->reader; }

double VideoAsset::GetFrameRate() const
{
    if (!impl_->reader)
        return 0.0;
    // The rate is a fraction, so 30000/1001 comes out as about 29.97.
    const boost::rational<int64_t> rate = impl_->reader->GetVideoFormat().GetFrameRate();
    return double(rate.numerator()) / double(rate.denominator());
}

// The length is counted in samples of the wave part's format, not in frames. 300 frames at
// 30000/1001 per second last 10.01 s, which at 48000 Hz gives 480480 samples.
int64_t VideoAsset::GetVideoDuration() const
{
    if (!impl_->reader)
        return 0;
    hbe::AudioFormat format;
    GetAudioFormat(format);
    return VideoFramesToSamples(impl_->reader->GetVideoFrameCount(), impl_->reader->GetVideoFormat().GetFrameRate(),
                                format.GetSampleRate());
}

zvcore::UTF16String VideoAsset::GetVideoFormatDescription() const { return impl_->videoFormatDescription; }

boost::intrusive_ptr<zvplayer::VideoPlaybackStream> VideoAsset::GetVideoPlaybackStream() const
{
    return impl_->playbackStream;
}

void VideoAsset::SetVideoPlaybackStream(boost::intrusive_ptr<zvplayer::VideoPlaybackStream> stream)
{
    // The parameter holds its own reference while the old one is let go.
    impl_->playbackStream = std::move(stream);
}

} // namespace app
