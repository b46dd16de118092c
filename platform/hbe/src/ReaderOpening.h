#pragma once
// What the native import handlers need to know of an open beyond the reader: what kind of file it
// was found to be, and why it failed.

#include <string>

#include <sys/stat.h>

#include <boost/intrusive_ptr.hpp>

#include "hbe/MediaReader.h"
#include "zvcore/UTF16String.h"

namespace hbe {

enum class OpenFailure { kNone, kCannotOpen, kNotRecognized, kDamaged, kNoDecoder };

struct OpenOutcome {
    OpenFailure failure = OpenFailure::kNone;
    zvcore::UTF16String errorText;
    /// The sound-file library's format word, for the sound-file reader.
    int soundFileFormat = 0;
    /// The demuxer's short name ("mov,mp4,m4a,3gp,3g2,mj2", "avi", ...), for the container reader.
    std::string containerName;
    /// The audio's codec ("vorbis", "aac", ...), for the container reader.
    std::string codecName;
    /// The bit rate of coded audio as the file states it, in bits per second (a Vorbis stream's
    /// nominal one); 0 when it states none. `variableBitRate`: an MP3 file's frames vary, and the
    /// rate is their average.
    int64_t bitRate = 0;
    bool variableBitRate = false;
};

/// The identity of the file `st` describes (from fstat of the open descriptor).
inline FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modifiedNanoseconds = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return id;
}

/// Opens a file named from outside for reading, never waiting on what sits at the name (a FIFO
/// blocks an open until a writer comes): only a regular file opens. The descriptor, with the file's
/// state in `st`; -1 with kCannotOpen and the reason ("permission denied", "it is not a regular
/// file", ...) in `outcome` otherwise.
int OpenRegularFile(const std::string& path, struct stat& st, OpenOutcome& outcome);
/// The reason alone, for readers that report it their own way.
int OpenRegularFile(const std::string& path, struct stat& st, std::string& why);

/// Ogg files (Vorbis, Opus, FLAC in Ogg) go to the container reader, with "ogg" as their
/// container name: the sound-file library's Ogg reader keeps memory of every damaged file it
/// refuses.
boost::intrusive_ptr<MediaReader> OpenSoundFileReader(const std::string& path, OpenOutcome& outcome);
/// `audioStream` below 0: the file's default audio stream; otherwise that stream, which must hold
/// plausible audio.
boost::intrusive_ptr<MediaReader> OpenContainerReader(const std::string& path, int audioStream, OpenOutcome& outcome);
/// The same over `fd`, a regular file open for reading whose state is `st` (OpenRegularFile);
/// the reader takes the descriptor, also when it fails. Its default audio stream.
boost::intrusive_ptr<MediaReader> OpenContainerReader(int fd, const struct stat& st, const std::string& path,
                                                      OpenOutcome& outcome);

} // namespace hbe
