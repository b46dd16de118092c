#pragma once
// The asset of a video file: the picture side of a clip the media-import factory found to hold
// video frames. It keeps the file's reader for the video, the video format and its description,
// and the playback stream a multitrack document attaches while it shows the video.
//
// It is a wave asset so that it fits wherever a file-backed asset is expected, but its wave part
// holds no audio (an empty sequence): the factory makes a separate wave asset of the file's audio.
// Its metadata is read-only for its whole life.
//
// Main thread, like every asset.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "Asset/WaveAsset.h"

namespace zvplayer {
class VideoPlaybackStream;
}

namespace app {

class VideoAsset : public WaveAsset {
public:
    /// The asset of a file the media-import layer opened. It keeps the file's reader only when the
    /// reader reports video frames; the video format and its description are copied either way.
    static boost::intrusive_ptr<Asset> Create(boost::intrusive_ptr<AssetSpecifier> specifier,
                                              hbe::PlioxFileWrapper& file, boost::intrusive_ptr<Metadata> metadata);

    // Asset.
    /// The reader's name of the file; without the extension, the part before its last dot. Empty
    /// without a reader.
    zvcore::UTF16String GetDisplayName(bool withExtension) const override;
    const zvcore::utility::Guid& GetType() const override;
    bool IsEditable() const override;
    /// GetVideoDuration().
    int64_t GetDuration() const override;
    /// The (empty) wave part's format.
    void GetAudioFormat(hbe::AudioFormat& format) const override;
    void GetVideoFormat(hbe::VideoFormat& format) const override;
    /// False: the file's audio travels in its own wave asset.
    bool HasAudio() const override;
    bool HasVideo() const override;
    /// Null: there is no audio to play.
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override;

    // WaveAsset.
    /// Lets the reader prepare for the close, then aborts the wave part's job, if any.
    void SetAssetReadyForClose() override;

    // Video.
    /// May be null (the file reported no video frames).
    boost::intrusive_ptr<hbe::MediaReader> GetReader() const;
    /// Frames per second; 0.0 without a reader.
    double GetFrameRate() const;
    /// The video's length in samples at the asset's sample rate, exactly; 0 without a reader, at
    /// a rate of 0, and for a length that does not fit in 64 bits.
    int64_t GetVideoDuration() const;
    zvcore::UTF16String GetVideoFormatDescription() const;
    /// May be null.
    boost::intrusive_ptr<zvplayer::VideoPlaybackStream> GetVideoPlaybackStream() const;
    /// Replaces the stream (null allowed); the same stream again stays alive throughout.
    void SetVideoPlaybackStream(boost::intrusive_ptr<zvplayer::VideoPlaybackStream> stream);

private:
    VideoAsset(boost::intrusive_ptr<AssetSpecifier> specifier, hbe::PlioxFileWrapper& file,
               boost::intrusive_ptr<Metadata> metadata);
    /// Lets the reader release what it keeps for the video.
    ~VideoAsset() override;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
