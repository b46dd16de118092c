#pragma once
// A readable media file: what it holds and a thread-safe way to read its audio. Audio files (WAV,
// AIFF, FLAC, Ogg Vorbis and the other formats of the sound-file library) are read through the
// sound-file library.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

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

class MediaReader : public zvcore::utility::RefCountedObject {
public:
    /// Opens the file (UTF-8 path) and checks its header. Null, with the reason in errorText, when
    /// it is missing, not an audio file, damaged, or holds no audio.
    static boost::intrusive_ptr<MediaReader> OpenAudioFile(const std::string& path,
                                                           zvcore::UTF16String* errorText = nullptr);

    const std::string& GetPath() const;
    AudioFormat GetAudioFormat() const;
    /// Length in sample frames.
    int64_t GetDuration() const;
    /// Audio files have no video.
    int GetVideoFrameCount() const { return 0; }
    /// The file's name with its extension.
    zvcore::UTF16String GetDisplayName() const;
    /// The container and encoding, e.g. "WAV, 16-bit PCM".
    zvcore::UTF16String GetAudioFormatDescription() const;
    /// True for uncompressed files, whose blocks can be read where they lie; compressed files are
    /// decoded into memory first.
    bool CanReadInPlace() const;
    /// Audio files deliver no XMP packet of their own.
    bool DeliversXmp() const { return false; }

    /// The file as it was opened. Reads go to that file even when another is renamed over its path.
    const FileIdentity& GetFileIdentity() const;

    /// Reads count frames from start, interleaved, into destination (count * channels floats).
    /// Thread-safe. Frames that cannot be read are silence and the call returns false (and
    /// HasReadError becomes true). A file whose size or modification time changed since it was
    /// opened (rewritten in place) reads as silence: its bytes no longer are the audio described.
    bool ReadFrames(int64_t start, int64_t count, float* destination) const;
    /// The same, one buffer of count floats per channel.
    bool ReadFramesPlanar(int64_t start, int64_t count, float* const* planes) const;
    /// True once any read of the file failed or came up short (file damaged or changed on disk).
    /// A changed file stays failed.
    bool HasReadError() const;

    ~MediaReader() override;

private:
    struct Impl;
    explicit MediaReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
