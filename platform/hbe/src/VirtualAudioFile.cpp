// Temporary audio files: a small header (magic, version, channels, rate, sample type, one channel
// description per channel, all 32-bit little-endian) followed by interleaved 32-bit float frames.
// The length is what the file size holds in whole frames, so a file cut short by a crash still
// reads up to its last whole frame.

#include "hbe/afs/VirtualAudioFile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AudioBuffers.h"
#include "AudioFileRegion.h"
#include "SampleLayout.h"
#include "VirtualAudioFileImpl.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/proplist/PropList.h"

namespace hbe {

namespace {

constexpr char kMagic[4] = {'H', 'V', 'A', 'F'};
// Part of the header that MakeAdopted compares byte for byte, so raising it makes files written
// with the old number unusable for adoption.
constexpr uint32_t kFormatVersion = 1;
constexpr int kMaxChannels = 256;

// Shifts instead of copying memory, so the byte order is the same on every machine: 0x0102 is
// stored as 02 01 00 00.
void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Repeats until everything is written, as pwrite may take only part of the data or be interrupted
// by a signal. The offset is passed explicitly, so the descriptor's own position plays no part.
bool WriteAll(int fd, const void* data, size_t bytes, off_t offset)
{
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t n = ::pwrite(fd, p, bytes, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure as well; otherwise the loop could spin without progress.
        if (n <= 0)
            return false;
        p += n;
        bytes -= size_t(n);
        offset += n;
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t bytes, off_t offset)
{
    char* p = static_cast<char*>(data);
    while (bytes > 0) {
        ssize_t n = ::pread(fd, p, bytes, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file, so a file too short for the request fails instead of
        // giving a partial result. The buffer may by then be partly filled.
        if (n <= 0)
            return false;
        p += n;
        bytes -= size_t(n);
        offset += n;
    }
    return true;
}

std::string WriteFailure(const std::string& path, int error)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (error == ENOSPC || error == EDQUOT)
        return "The temporary folder \"" + folder + "\" is full: no space is left for the audio.";
    return "The temporary audio file \"" + path + "\" cannot be written: " + std::strerror(error) + ".";
}

} // namespace

namespace afs {

VirtualAudioFile::VirtualAudioFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VirtualAudioFile::~VirtualAudioFile() = default;

// Creates or truncates the file and writes its header. It may be called again until audio is
// stored; after that, and for adopted or in-place files, it is refused because truncating would
// destroy audio.
bool VirtualAudioFile::SetFormat(const AudioFormat& format)
{
    std::lock_guard lock(impl_->writeMutex);
    if (impl_->reader || impl_->adopted || impl_->frames.load() > 0 || format.GetChannelCount() <= 0 ||
        format.GetChannelCount() > kMaxChannels || format.GetSampleRate() < 0)
        return false;
    std::vector<unsigned char> header(kMagic, kMagic + 4);
    PutU32(header, kFormatVersion);
    PutU32(header, uint32_t(format.GetChannelCount()));
    PutU32(header, uint32_t(format.GetSampleRate()));
    PutU32(header, uint32_t(format.GetSampleType()));
    for (auto d : format.GetChannelLayout())
        PutU32(header, uint32_t(d));
    int fd = ::open(impl_->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && WriteAll(fd, header.data(), header.size(), 0);
    // Saved before close, which can overwrite errno.
    int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        impl_->error = zvcore::UTF8to16(WriteFailure(impl_->path, error));
        return false;
    }
    impl_->format = format;
    impl_->formatSet = true;
    impl_->headerBytes = int64_t(header.size());
    // Peaks depend on the channel count and rate, so a new format needs new ones. The disk record
    // shares them, but MakeTemporary creates that record only after this call and links them
    // itself.
    impl_->peaks = std::make_shared<pk::FilePeaks>(format.GetChannelCount(), pk::GetBestBlockSize(format.GetSampleRate()));
    if (impl_->disk)
        impl_->disk->peaks = impl_->peaks;
    return true;
}

AudioFormat VirtualAudioFile::GetFormat() const
{
    std::lock_guard lock(impl_->writeMutex);
    return impl_->format;
}

// Waits for an append in progress, since that holds the same mutex. Once this returns,
// AppendInterleaved refuses further audio; nothing here lifts the state again.
void VirtualAudioFile::Quiet()
{
    std::lock_guard lock(impl_->writeMutex);
    impl_->quiet = true;
}

bool VirtualAudioFile::IsQuiet() const
{
    std::lock_guard lock(impl_->writeMutex);
    return impl_->quiet;
}

bool VirtualAudioFile::WriteChannels(const float* const* channels, int64_t count)
{
    const int n = GetFormat().GetChannelCount();
    if (count < 0 || (!channels && count > 0))
        return false;
    // Interleaving in pieces bounds the extra memory: 150000 frames go out as 65536, 65536 and
    // 18928. If a later piece fails, the earlier ones stay in the file.
    constexpr int64_t kChunk = 65536;
    std::vector<float> interleaved;
    for (int64_t done = 0; done < count; done += kChunk) {
        const int64_t frames = std::min(kChunk, count - done);
        interleaved.resize(size_t(frames) * size_t(n));
        float* out = interleaved.data();
        for (int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < n; ++c)
                *out++ = channels[c][done + i];
        if (!detail::AppendInterleaved(*this, interleaved.data(), frames))
            return false;
    }
    // With a count of 0 the loop has tested nothing, so the file's state decides the answer here.
    return !impl_->reader && impl_->formatSet;
}

int64_t VirtualAudioFile::GetSampleCount() const { return impl_->frames.load(); }
zvcore::UTF16String VirtualAudioFile::GetVirtualFilename() const { return zvcore::UTF8to16(impl_->path); }

void VirtualAudioFile::SetAutoDeleteFileOnDisk(bool autoDelete)
{
    // In-place files from MakeInPlace and files from MakeNamed have no disk record, so for them
    // the call does nothing.
    if (impl_->disk)
        impl_->disk->autoDelete.store(autoDelete);
}

bool VirtualAudioFile::IsReadInPlace() const { return impl_->reader != nullptr; }

zvcore::UTF16String VirtualAudioFile::GetErrorText() const
{
    std::lock_guard lock(impl_->writeMutex);
    return impl_->error;
}

// Adopts frames found on disk beyond the known count and never lowers it. A stereo file of 833
// bytes has a 28-byte header and 805 bytes of audio, which is 100 whole frames of 8 bytes; the
// rest is ignored.
int64_t VirtualAudioFile::UpdateLengthToMaxAvailable()
{
    std::lock_guard lock(impl_->writeMutex);
    if (impl_->reader || !impl_->formatSet)
        return impl_->frames.load();
    struct stat st {};
    const int64_t frameBytes = int64_t(impl_->format.GetChannelCount()) * int64_t(sizeof(float));
    if (::stat(impl_->path.c_str(), &st) == 0 && int64_t(st.st_size) > impl_->headerBytes) {
        const int64_t onDisk = (int64_t(st.st_size) - impl_->headerBytes) / frameBytes;
        if (onDisk > impl_->frames.load())
            impl_->frames.store(onDisk);
    }
    return impl_->frames.load();
}

void VirtualAudioFile::SerializeOut(zvcore::proplist::PropList& list) const
{
    std::lock_guard lock(impl_->writeMutex);
    list.SetValue("Version", int32_t(1));
    list.SetValue("Kind", std::string(impl_->reader ? "InPlace" : "Temporary"));
    list.SetValue("Path", impl_->path);
    list.SetValue("Frames", impl_->frames.load());
    list.SetValue("SampleRate", int32_t(impl_->format.GetSampleRate()));
    list.SetValue("SampleType", int32_t(impl_->format.GetSampleType()));
    const auto& layout = impl_->format.GetChannelLayout();
    list.SetValue("ChannelLayout", std::vector<uint32_t>(layout.begin(), layout.end()));
    // Device and inode tell whether the path still leads to the same file; MakeAdopted compares
    // them for temporary files.
    const FileIdentity id = impl_->reader ? impl_->reader->GetFileIdentity()
                                          : impl_->disk ? impl_->disk->identity : FileIdentity{};
    list.SetValue("Device", id.device);
    list.SetValue("Inode", id.inode);
    // Only for files read in place: a temporary file can still grow, which would change both
    // values.
    if (impl_->reader) {
        list.SetValue("Size", id.size);
        list.SetValue("Modified", id.modifiedNanoseconds);
    }
}

} // namespace afs

namespace detail {

namespace {

/// Files of at least this size are let go of by the closer rather than by whoever deletes them.
constexpr off_t kLargeFileBytes = off_t(64) << 20;

/// Closes descriptors of deleted files on a thread of its own. Giving back the disk space and the
/// cached pages of a large file is done when its last descriptor closes and can take seconds; its
/// name is gone already, so nothing waits for it.
class DeletedFileCloser {
public:
    // Takes over the descriptor and returns without waiting for it to be closed. The first call
    // starts the thread.
    static void Close(int fd)
    {
        // Never destroyed: its thread may still be closing when the process ends.
        static DeletedFileCloser* closer = new DeletedFileCloser;
        closer->Push(fd);
    }

private:
    DeletedFileCloser() { std::thread([this] { Run(); }).detach(); }

    void Push(int fd)
    {
        {
            // The lock ends before the notification, so the woken thread does not run straight
            // into a held mutex.
            std::lock_guard lock(mutex_);
            pending_.push_back(fd);
        }
        wake_.notify_one();
    }

    void Run()
    {
        for (;;) {
            int fd = -1;
            {
                // The lock covers only taking the descriptor from the queue. Closing happens after
                // it is released, so a slow close does not hold up callers of Push.
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !pending_.empty(); });
                fd = pending_.front();
                pending_.pop_front();
            }
            ::close(fd);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<int> pending_;
};

/// Deletes the file at the path now; the space of a large one is given back in the background.
void DeleteFile(const std::string& path)
{
    // Opened before the unlink: the open descriptor keeps the data alive, so removing the name is
    // quick and the cost moves to the close. If opening fails, the name is still removed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool large = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= kLargeFileBytes;
    ::unlink(path.c_str());
    if (large)
        DeletedFileCloser::Close(fd);
    else if (fd >= 0)
        ::close(fd);
}

} // namespace

TemporaryFileOnDisk::~TemporaryFileOnDisk()
{
    // The record leaves the list of temporary files whether or not the file is deleted, and before
    // its name disappears.
    ForgetTemporaryFile(*this);
    if (autoDelete.load())
        DeleteFile(path);
}

boost::intrusive_ptr<afs::VirtualAudioFile> VirtualFileAccess::MakeTemporary(const std::string& path,
                                                                             const AudioFormat& format,
                                                                             zvcore::UTF16String* errorText)
{
    auto impl = std::make_unique<afs::VirtualAudioFile::Impl>();
    impl->path = path;
    boost::intrusive_ptr<afs::VirtualAudioFile> file(new afs::VirtualAudioFile(std::move(impl)));
    // SetFormat can fail after creating the file, and no disk record exists yet to delete it, so
    // it is removed here.
    if (!file->SetFormat(format)) {
        ::unlink(path.c_str());
        // The error text is empty when the format was refused before the disk was touched, hence
        // the general message.
        if (errorText)
            *errorText = file->GetErrorText().empty() ? u"The audio format cannot be stored." : file->GetErrorText();
        return nullptr;
    }
    // The identity can be taken only now, as SetFormat is what creates the file.
    struct stat st {};
    FileIdentity id;
    if (::stat(path.c_str(), &st) == 0) {
        id.device = uint64_t(st.st_dev);
        id.inode = uint64_t(st.st_ino);
    }
    file->impl_->disk = std::make_shared<TemporaryFileOnDisk>(path, id);
    file->impl_->disk->peaks = file->impl_->peaks;
    RegisterTemporaryFile(file->impl_->disk);
    return file;
}

// Takes over an existing temporary file in order to go on using its audio. The file must be the
// one recorded, carry exactly the header SetFormat would write for this format, and hold at least
// the stated frames. The disk record must not be null; on failure the file is left in place by
// this function.
boost::intrusive_ptr<afs::VirtualAudioFile> VirtualFileAccess::MakeAdopted(std::shared_ptr<TemporaryFileOnDisk> disk,
                                                                           const AudioFormat& format, int64_t frames,
                                                                           zvcore::UTF16String* errorText)
{
    auto fail = [&](const std::string& why) -> boost::intrusive_ptr<afs::VirtualAudioFile> {
        if (errorText)
            *errorText = zvcore::UTF8to16("The temporary audio file \"" + disk->path + "\" cannot be used: " + why);
        return nullptr;
    };
    const int channels = format.GetChannelCount();
    if (channels <= 0 || channels > kMaxChannels || frames < 0)
        return fail("its description is damaged.");
    // The header as SetFormat writes it.
    const size_t headerBytes = 20 + 4 * size_t(channels);
    std::vector<unsigned char> header(headerBytes);
    struct stat st {};
    // Status and header come from the same descriptor, so they describe one file even if the path
    // is replaced meanwhile.
    int fd = ::open(disk->path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::fstat(fd, &st) == 0 && ReadAll(fd, header.data(), header.size(), 0);
    if (fd >= 0)
        ::close(fd);
    if (!read)
        return fail("it cannot be read.");
    if (uint64_t(st.st_dev) != disk->identity.device || uint64_t(st.st_ino) != disk->identity.inode)
        return fail("another file took its place.");
    std::vector<unsigned char> expected(kMagic, kMagic + 4);
    PutU32(expected, kFormatVersion);
    PutU32(expected, uint32_t(channels));
    PutU32(expected, uint32_t(format.GetSampleRate()));
    PutU32(expected, uint32_t(format.GetSampleType()));
    for (auto d : format.GetChannelLayout())
        PutU32(expected, uint32_t(d));
    // Comparing the bytes checks version, channels, rate, sample type and layout at once.
    if (header != expected)
        return fail("its header does not describe the audio that was kept there.");
    const int64_t frameBytes = int64_t(channels) * int64_t(sizeof(float));
    // More audio than stated is accepted, but the count stays at the stated frames. For 100 stereo
    // frames the file needs at least 28 + 800 bytes.
    if ((int64_t(st.st_size) - int64_t(headerBytes)) / frameBytes < frames)
        return fail("it holds less audio than was written to it.");
    auto impl = std::make_unique<afs::VirtualAudioFile::Impl>();
    impl->path = disk->path;
    // Peaks still held by the disk record are reused; otherwise empty ones are created and shared
    // with it.
    if (!disk->peaks)
        disk->peaks = std::make_shared<pk::FilePeaks>(channels, pk::GetBestBlockSize(format.GetSampleRate()));
    impl->peaks = disk->peaks;
    // Moved only after the path and peaks have been read from it.
    impl->disk = std::move(disk);
    impl->format = format;
    impl->formatSet = true;
    // Keeps SetFormat from truncating the file even when it was adopted with 0 frames.
    impl->adopted = true;
    impl->headerBytes = int64_t(headerBytes);
    impl->frames = frames;
    return new afs::VirtualAudioFile(std::move(impl));
}

// Wraps a reader, which must not be null, as a finished file: reads go to the reader and appends
// are refused. There is no disk record, so the file is not deleted with the object.
boost::intrusive_ptr<afs::VirtualAudioFile> VirtualFileAccess::MakeInPlace(const std::string& path,
                                                                           boost::intrusive_ptr<MediaReader> reader)
{
    auto impl = std::make_unique<afs::VirtualAudioFile::Impl>();
    impl->path = path;
    impl->format = reader->GetAudioFormat();
    impl->formatSet = true;
    impl->frames = reader->GetDuration();
    // At least one channel is used for the peaks, even if the reader reports none.
    impl->peaks = std::make_shared<pk::FilePeaks>(std::max(impl->format.GetChannelCount(), 1),
                                                  pk::GetBestBlockSize(impl->format.GetSampleRate()));
    impl->peaks->Reserve(impl->frames);
    impl->reader = std::move(reader);
    return new afs::VirtualAudioFile(std::move(impl));
}

boost::intrusive_ptr<afs::VirtualAudioFile> VirtualFileAccess::MakeRendered(const std::string& path,
                                                                            boost::intrusive_ptr<MediaReader> reader)
{
    // Asked before the reader is moved into the new file.
    const FileIdentity id = reader->GetFileIdentity();
    boost::intrusive_ptr<afs::VirtualAudioFile> file = MakeInPlace(path, std::move(reader));
    // Not made known to the file system: the file is no temporary one, only its deletion is the
    // same.
    file->impl_->disk = std::make_shared<TemporaryFileOnDisk>(path, id);
    // The rendered file stays on disk unless SetAutoDeleteFileOnDisk later turns deletion on.
    file->impl_->disk->autoDelete.store(false);
    return file;
}

// Gives an object with only a path. It accepts no audio until SetFormat succeeds, and without a
// disk record nothing deletes the file.
boost::intrusive_ptr<afs::VirtualAudioFile> VirtualFileAccess::MakeNamed(const std::string& path)
{
    auto impl = std::make_unique<afs::VirtualAudioFile::Impl>();
    impl->path = path;
    return new afs::VirtualAudioFile(std::move(impl));
}

// Adds frames at the end of a temporary file while holding the write mutex, so appends follow one
// another without overlap. The optional planes must hold the same audio by channel; they only
// spare the peaks from reading interleaved data.
bool AppendInterleaved(afs::VirtualAudioFile& file, const float* interleaved, int64_t count,
                       const float* const* planes)
{
    auto& impl = VirtualFileAccess::Of(file);
    std::lock_guard lock(impl.writeMutex);
    if (impl.reader || !impl.formatSet || impl.quiet)
        return false;
    // An empty append succeeds on a writable file, a negative count fails.
    if (count <= 0)
        return count == 0;
    const int64_t frameBytes = int64_t(impl.format.GetChannelCount()) * int64_t(sizeof(float));
    const int64_t frames = impl.frames.load();
    int fd = ::open(impl.path.c_str(), O_WRONLY | O_CLOEXEC);
    // The position comes from the frame count, not the file size: after 100 stereo frames it is 28
    // + 800 = 828. A partly written block is therefore overwritten by the next append.
    bool ok = fd >= 0 && WriteAll(fd, interleaved, size_t(count * frameBytes), off_t(impl.headerBytes + frames * frameBytes));
    int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        impl.error = zvcore::UTF8to16(WriteFailure(impl.path, error));
        return false;
    }
    // The peaks of what was written, while it is at hand: the file's blocks need no scan.
    if (planes)
        impl.peaks->FeedPlanar(planes, frames, count);
    else
        impl.peaks->FeedInterleaved(interleaved, frames, count);
    // Raised last, because ReadVirtualFile uses the count without the mutex and must not see
    // frames that are still being written.
    impl.frames.store(frames + count);
    return true;
}

// Fills the planes with count frames and returns true only if all came from the file. What cannot
// be read becomes silence, so the caller's buffers are filled either way; in-place files leave
// this to their reader.
bool ReadVirtualFile(const afs::VirtualAudioFile& file, int64_t start, int64_t count, float* const* planes)
{
    auto& impl = VirtualFileAccess::Of(file);
    const int channels = impl.format.GetChannelCount();
    if (impl.reader)
        return impl.reader->ReadFramesPlanar(start, count, planes);
    const int64_t frames = impl.frames.load();
    int64_t done = 0;
    if (start >= 0 && start <= frames) {
        // Reading 20 frames from 90 in a file of 100 gives 10 frames of audio and 10 of silence,
        // and returns false.
        const int64_t n = std::min(count, frames - start);
        const ScratchBuffer interleaved(size_t(n) * size_t(channels));
        int fd = ::open(impl.path.c_str(), O_RDONLY | O_CLOEXEC);
        const int64_t frameBytes = int64_t(channels) * int64_t(sizeof(float));
        if (fd >= 0 && ReadAll(fd, interleaved.data(), interleaved.size() * sizeof(float),
                               off_t(impl.headerBytes + start * frameBytes))) {
            Deinterleave(interleaved.data(), n, channels, planes);
            done = n;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // After a failed read or a start outside the file, done is still 0 and the whole request is
    // silenced.
    for (int c = 0; c < channels; ++c)
        std::fill(planes[c] + done, planes[c] + count, 0.0f);
    return done == count;
}

} // namespace detail

boost::intrusive_ptr<afs::VirtualAudioFile> CreateVirtualAudioFileFromMediaReader(
    const zvcore::UTF16String& path, const boost::intrusive_ptr<MediaReader>& reader)
{
    // Any answer other than a plain yes gives null, so the caller must be ready to bring the audio
    // in another way.
    if (!reader || reader->CanReadInPlace() != ReadInPlace::kYes)
        return nullptr;
    return detail::VirtualFileAccess::MakeInPlace(zvcore::UTF16to8(path), reader);
}

} // namespace hbe
