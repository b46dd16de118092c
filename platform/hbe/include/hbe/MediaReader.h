#pragma once
// A readable media file: what it holds and a thread-safe way to read its audio.
//
// Two kinds come with the back end: the sound-file reader (WAV, AIFF, FLAC, MP3 and the other
// formats of the sound-file library; OpenAudioFile) and the container reader (video files and
// compressed audio in MP4, QuickTime, Matroska, AVI, MPEG, ADTS and Ogg files; OpenContainerFile).
// OpenAudioFile hands Ogg files (Vorbis, Opus) to the container reader.
// Import handlers may bring their own kinds. Every kind reads from the file it opened, even when
// another file is later renamed over its path.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "hbe/VideoFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvplayer {
class VideoFrame;
}

namespace hbe {

/// What identifies the file a reader has open: which file it is (device and inode) and the state
/// it was in (size and modification time) when it was opened. A file saved over by renaming is
/// another inode; a file rewritten in place keeps its inode but not its size or time.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNanoseconds = 0; ///< since the epoch

    bool SameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class VideoFrameContent;

/// The end of one asynchronous frame render: status 0 with the frame filled, any other status
/// with the frame left empty.
using VideoFrameRenderCompletion = boost::function<void(int status, zvplayer::VideoFrame* frame)>;

/// Statuses of a frame render other than 0.
enum VideoFrameRenderStatus : int {
    kVideoFrameRender_Done = 0,
    kVideoFrameRender_Failed = 1,      ///< the frame could not be read or decoded
    kVideoFrameRender_Unsupported = 2, ///< the reader renders no frames
    kVideoFrameRender_Abandoned = 3,   ///< the back end shut down before the render ran
};

/// Whether a file's audio can be read where it lies, block by block, or must be decoded first.
enum class ReadInPlace { kNo, kYes, kCannotSay };

/// Decodes a file's audio once, from its start, independently of every other reader of the file.
/// Used from one thread at a time.
class MediaAudioDecoder {
public:
    virtual ~MediaAudioDecoder() = default;
    /// Up to maxFrames frames, interleaved (maxFrames * channels floats). Returns the frames
    /// delivered, 0 at the end of the audio, -1 when the file cannot be decoded further (then
    /// GetErrorText says why). A decoder of packets returns after each packet that gave audio, so
    /// its caller may stop between packets.
    virtual int64_t Decode(int64_t maxFrames, float* interleaved) = 0;
    virtual zvcore::UTF16String GetErrorText() const = 0;
};

class MediaReader : public zvcore::utility::RefCountedObject {
public:
    /// Opens the file (UTF-8 path) with the sound-file library (an Ogg file with the container
    /// reader) and checks its header. Null, with the reason in errorText, when it is missing, not
    /// an audio file, damaged, or holds no audio.
    static boost::intrusive_ptr<MediaReader> OpenAudioFile(const std::string& path,
                                                           zvcore::UTF16String* errorText = nullptr);
    /// Opens a container (video, or compressed audio the sound-file library cannot read) and reads
    /// its header: the default audio stream and the first video stream. Streams whose header is
    /// absurd (no rate, no or too many channels, no frame rate, no size) are left out. Null, with
    /// the reason, when the file cannot be read as a container or holds neither audio nor video.
    static boost::intrusive_ptr<MediaReader> OpenContainerFile(const std::string& path,
                                                               zvcore::UTF16String* errorText = nullptr);

    ~MediaReader() override;

    // --- what the file holds
    virtual const std::string& GetPath() const = 0;
    /// The audio's channels, rate and stored sample type; no channels when the file has no audio.
    virtual AudioFormat GetAudioFormat() const = 0;
    /// Length of the audio in sample frames: from the header, or the stream's duration times its
    /// rate. Decoding may give a little more or less (a codec's priming and padding).
    virtual int64_t GetDuration() const = 0;
    virtual VideoFormat GetVideoFormat() const;
    /// Video frames in the file; 0 when it has no video.
    virtual int GetVideoFrameCount() const;
    /// The file's name, with or without its extension.
    virtual zvcore::UTF16String GetDisplayName(bool withExtension = true) const;
    /// The name the file is known by in texts such as "Reading @0...": its name with extension.
    virtual zvcore::UTF16String GetMediaName() const;
    /// The container and encoding, e.g. "WAV, 16-bit PCM".
    virtual zvcore::UTF16String GetAudioFormatDescription() const = 0;
    /// The video encoding and size, e.g. "MPEG-4 part 2, 640 x 360, 29.97 fps"; empty without video.
    virtual zvcore::UTF16String GetVideoFormatDescription() const;
    /// Whether the audio can be read block by block where it lies (uncompressed files); otherwise
    /// it is conformed (decoded into the temporary folder) first.
    virtual ReadInPlace CanReadInPlace() const = 0;
    /// Whether the metadata resources of the file's settings carry its XMP packet.
    virtual bool DeliversXmp() const;
    /// The file as it was opened; an empty identity for readers of no single file.
    virtual const FileIdentity& GetFileIdentity() const;

    // --- reading
    /// Reads count frames from start, one buffer of count floats per channel. Thread-safe. Frames
    /// that cannot be read are silence and the call returns false (and HasReadError becomes
    /// true). A file whose size or modification time changed since it was opened (rewritten in
    /// place) reads as silence: its bytes no longer are the audio described.
    virtual bool ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const = 0;
    /// The same, interleaved into destination (count * channels floats).
    virtual bool ReadFrames(int64_t start, int64_t count, float* destination) const;
    /// True once any read of the file failed or came up short (file damaged or changed on disk).
    /// A changed file stays failed.
    virtual bool HasReadError() const;
    /// A decoder of the whole audio from its start, for conforming. Null, with the reason, when the
    /// file cannot be opened again for it. The default reads through ReadFramesPlanar.
    virtual std::unique_ptr<MediaAudioDecoder> CreateAudioDecoder(zvcore::UTF16String* errorText = nullptr) const;

    // --- video frames, numbered from 0 in presentation order
    /// Whether RenderVideoFrameAsync renders frames (on the back end's worker pool).
    virtual bool SupportsAsyncFrameRender() const;
    /// Renders frame `frameNumber` into `frame` and calls `completion` exactly once, on a worker
    /// thread or, when the render cannot be started, before returning. The request holds the frame
    /// until the completion has run. The default renders nothing (kVideoFrameRender_Unsupported).
    virtual void RenderVideoFrameAsync(int frameNumber, boost::intrusive_ptr<zvplayer::VideoFrame> frame,
                                       const VideoFrameRenderCompletion& completion);
    /// Decodes frame `frameNumber` into `content` (sized for GetVideoFormat when it is not already);
    /// false, its pixels not to be used, when there is no such frame or it cannot be decoded.
    /// Thread-safe. The default reads no frames.
    virtual bool ReadVideoFrame(int frameNumber, VideoFrameContent& content) const;

    // --- the owner's hooks
    /// The owner is about to close: drops what the reader keeps for quick reads (decoders, their
    /// buffers); later reads still work, opening again what they need.
    virtual void PrepareForClose();
    /// The video's owner lets go: drops what the reader keeps for the video. Audio reads go on.
    virtual void ReleaseVideo();

protected:
    MediaReader() = default;
    /// RenderVideoFrameAsync through ReadVideoFrame, on the back end's worker pool: for readers whose
    /// ReadVideoFrame does the work.
    void RenderVideoFrameOnPool(int frameNumber, boost::intrusive_ptr<zvplayer::VideoFrame> frame,
                                const VideoFrameRenderCompletion& completion);
    /// Marks the reader as failed (what HasReadError answers by default).
    void SetReadError() const;

private:
    mutable std::atomic<bool> readError_{false};
};

} // namespace hbe
