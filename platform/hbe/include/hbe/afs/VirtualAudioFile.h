#pragma once
// A multichannel audio file of the back end, behind blocks (AudioSourceBlock) that read it.
//
// Two kinds: a temporary file in the run's folder (AudioFileSystem::AudioFileCreateNormal), 32-bit
// float samples that operations append as they render or decode, deleted with its last reference
// unless told otherwise; and a media file read in place (CreateVirtualAudioFileFromMediaReader),
// never written and never deleted. Blocks hold their file; its samples are in memory only while a
// bounded, process-wide cache keeps them.
//
// Thread safety: one writer at a time (the operation that fills the file); any thread may read the
// sample count and read through blocks meanwhile.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvcore::proplist {
class PropList;
}

namespace hbe {

class MediaReader;

namespace detail {
struct VirtualFileAccess;
}

namespace afs {

class VirtualAudioFile : public zvcore::utility::RefCountedObject {
public:
    ~VirtualAudioFile() override;
    VirtualAudioFile(const VirtualAudioFile&) = delete;
    VirtualAudioFile& operator=(const VirtualAudioFile&) = delete;

    /// Sets the rate and channel layout (the samples are always 32-bit float; the sample type is
    /// kept as what the audio is meant to be stored as). Only before the first write and only for
    /// temporary files; false otherwise, or for a format without channels, with more than 256, or
    /// a negative rate.
    bool SetFormat(const AudioFormat& format);
    AudioFormat GetFormat() const;

    /// Appends count frames, one buffer per channel of the format. False when the file is read in
    /// place, has no format, or the write fails (then GetErrorText says why, naming the folder for
    /// a full disk); the frames written before stay.
    bool WriteChannels(const float* const* channels, int64_t count);
    /// Frames in the file.
    int64_t GetSampleCount() const;
    /// From now on the file takes no frames (writes answer false); what it holds stays. Any thread.
    void Quiet();
    bool IsQuiet() const;

    /// The file's path on disk (the media file's own path for a file read in place).
    zvcore::UTF16String GetVirtualFilename() const;
    /// Whether the file on disk is deleted with the last reference (true for temporary files when
    /// made and when rebuilt from recovery data; files read in place are never deleted). Every
    /// file object over one temporary file shares the setting, and the file goes with the last.
    void SetAutoDeleteFileOnDisk(bool autoDelete);
    /// Whether the file is a media file read in place.
    bool IsReadInPlace() const;
    /// Why the last write failed; empty before any failure.
    zvcore::UTF16String GetErrorText() const;

    // --- crash recovery
    /// Writes what finds the file again: its kind, path, identity, format and length (frames now).
    /// AudioFileSystem::AudioFileCreateFromSerialized rebuilds the file from it.
    void SerializeOut(zvcore::proplist::PropList& list) const;
    /// A temporary file takes as its length every whole frame the file on disk holds, so audio
    /// written after it was serialized (by this run or one that crashed) is read too. Never
    /// shortens; files read in place keep their length. Returns the length.
    int64_t UpdateLengthToMaxAvailable();

private:
    friend struct hbe::detail::VirtualFileAccess;
    struct Impl;
    explicit VirtualAudioFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace afs

/// A file over a media file whose audio is read where it lies (the reader must read in place);
/// `path` is the media file's path. Never written, never deleted. Null for a reader that cannot
/// read in place.
boost::intrusive_ptr<afs::VirtualAudioFile> CreateVirtualAudioFileFromMediaReader(
    const zvcore::UTF16String& path, const boost::intrusive_ptr<MediaReader>& reader);

} // namespace hbe
