/*
 * Acts as a CD writer whose discs are folders: each copy becomes a numbered subfolder with one WAV
 * file per track and a text table of contents. A blank medium is inserted, BeginWrite uses it up
 * and returns a session, the session takes the tracks in order, and Close writes the table. The
 * device's mutex guards the medium state, the lock and the list of copies. A serial number, raised
 * whenever the medium is inserted or reset, lets a running session notice that its medium is gone.
 */
#include "hbe/ImageWritableCDDevice.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hbe/CDDiscImage.h"
#include "hbe/CDSequence.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/FolderLock.h"
#include "zvcore/filesupport/SafeSave.h"

namespace hbe {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kFrame = CDSequence::kSamplesPerFrame;
// One second of audio per write.
constexpr int64_t kChunk = 75 * kFrame;
// Copy folders are numbered; past this many something else is wrong with the folder.
constexpr int kMaxCopies = 100000;

// Always returns false, so a caller can report and leave in one statement. A null errorText drops
// the reason.
bool Fail(zvcore::UTF16String* errorText, const zvcore::UTF16String& why)
{
    if (errorText)
        *errorText = why;
    return false;
}

// Onto the 16-bit grid k / 32768, so audio that came from 16 bits goes back unchanged.
int16_t ToSample16(float x)
{
    // True only for NaN, which would pass through the clamp and has no defined conversion to an
    // integer.
    if (!(x == x))
        return 0;
    // 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 scales to 32768 and is clamped to
    // 32767.
    const float scaled = std::nearbyint(x * 32768.0f);
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Escapes quotes, backslashes and control characters, so a text with a line break still takes one
// line of the table. UTF-8 bytes above 0x7F pass unchanged.
std::string Quoted(const zvcore::UTF16String& text)
{
    std::string out = "\"";
    // The bytes must be unsigned: as negative chars, those of non-ASCII letters would count as
    // below 0x20 and be escaped.
    for (unsigned char c : zvcore::UTF16to8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string ItemName(int id)
{
    switch (id) {
    case kCDTextID_Title: return "TITLE";
    case kCDTextID_Artist: return "ARTIST";
    case kCDTextID_Genre: return "GENRE";
    default: return "TEXT" + std::to_string(id);
    }
}

void AppendTexts(std::string& toc, const std::string& owner, const CDTextItems& items)
{
    // Writes one line per non-empty item, for example TRACK 2 TITLE "Song".
    for (int id = 0; id < kCDTextItemCount; ++id)
        if (!items[size_t(id)].empty())
            toc += owner + " " + ItemName(id) + " " + Quoted(items[size_t(id)]) + "\n";
}

// The folder's path without the separators at its end, so its parent is the folder it is named in.
fs::path WithoutTrailingSeparators(std::string path)
{
    // "/a/b//" becomes "/a/b", while a lone "/" is kept. With a separator left at the end,
    // parent_path would return the folder itself.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return fs::path(path);
}

// The folder a drive folder is made in: "." for a bare name.
fs::path ParentOf(const fs::path& folder)
{
    const fs::path parent = folder.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

/// Starts the writeback of the file's content (`wait` false), or waits until it is on the disk;
/// false when the file cannot be opened or the disk refuses it.
bool FlushFile(const std::string& path, bool wait)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Offset and length 0 cover the whole file. sync_file_range only starts the writing and
    // promises nothing about durability; fsync waits for data and metadata and is what Close
    // relies on.
    const bool ok = wait ? ::fsync(fd) == 0 : ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
    ::close(fd);
    return ok;
}

std::string TrackFileName(size_t index)
{
    char name[32];
    // Index 0 gives "Track 01.wav"; from the hundredth track on the number simply gets wider.
    std::snprintf(name, sizeof name, "Track %02zu.wav", index + 1);
    return name;
}

} // namespace

// One copy in progress. It holds a reference to the device, so the device outlives it, and shares
// the disc image, which it only reads.
class ImageWritableCDDevice::Session : public WritableCDDevice::WriteSession {
public:
    Session(boost::intrusive_ptr<ImageWritableCDDevice> device, std::shared_ptr<const CDDiscImage> image,
            std::string folder, unsigned serial)
        : device_(std::move(device)), image_(std::move(image)), folder_(std::move(folder)), serial_(serial)
    {
    }

    ~Session() override
    {
        // A session dropped without Close still leaves a table, marked unfinished, and gives up
        // the medium. Nobody is there to receive an error, so it is discarded.
        if (!closed_)
            Close(false, nullptr);
    }

    bool WriteTrack(size_t index, const std::function<void(int64_t)>& progress, zvcore::UTF16String* errorText) override
    {
        if (closed_)
            return Fail(errorText, u"The copy is closed already.");
        // After two tracks only index 2 is accepted. A failed track is not counted, so the same
        // index can be tried again.
        if (index >= image_->tracks.size() || index != written_.size())
            return Fail(errorText, u"Tracks are written whole, in disc order.");
        if (!MediumStillIn())
            return Fail(errorText, u"The medium was taken out of the drive while it was written.");
        const CDDiscImage::Track& track = image_->tracks[index];
        const std::string name = TrackFileName(index);
        const std::string path = folder_ + "/" + name;
        // The pause is silence at the head of the file; a disc holds whole frames, so a length
        // between them is padded with silence.
        const int64_t pause = std::max<int64_t>(track.pause, 0);
        // Rounds up to whole frames: two frames plus one sample make three.
        const int64_t frames = (pause + std::max<int64_t>(track.length, 0) + kFrame - 1) / kFrame;
        const auto why = WriteWave(path, track, pause, frames * kFrame, progress);
        if (!why.empty()) {
            std::error_code ec;
            fs::remove(path, ec); // a partial track is no track
            return Fail(errorText, why);
        }
        // On its way to the disk while the next track is made; Close waits for all of them.
        FlushFile(path, false);
        // Added only after success, so written_[i] always belongs to image_->tracks[i], which the
        // table relies on.
        written_.push_back({name, frames});
        return true;
    }

    bool Close(bool finished, zvcore::UTF16String* errorText) override
    {
        if (closed_)
            return Fail(errorText, u"The copy is closed already.");
        // Set before anything can fail, so a failed Close is not repeated by a second call or by
        // the destructor.
        closed_ = true;
        // Even if the caller says it is finished, a copy lacking a track is recorded as
        // unfinished.
        const bool complete = finished && written_.size() == image_->tracks.size();
        {
            std::lock_guard lock(device_->mutex_);
            // A copy broken off also leaves the medium written, not blank. If another medium has
            // been put in since, its state is left alone. The lock ends here, so the slow flushes
            // below do not block the device.
            if (device_->mediumSerial_ == serial_ && device_->medium_ == Medium::kWriting)
                device_->medium_ = Medium::kWritten;
        }
        // The table that says the copy is finished is written once every track file is on the
        // disk, so that it never names a track a crash took back.
        for (const Written& track : written_)
            if (!FlushFile(folder_ + "/" + track.file, true)) {
                // The table's own error is dropped because the failed track file is the one to
                // report.
                WriteTableOfContents(false, nullptr);
                return Fail(errorText, u"The track file \"" + zvcore::UTF8to16(track.file) +
                                           u"\" cannot be made durable (is the disk full?).");
            }
        return WriteTableOfContents(complete, errorText);
    }

private:
    bool MediumStillIn() const
    {
        std::lock_guard lock(device_->mutex_);
        // The state alone is not enough: after a reset and a new blank, another session may be
        // writing, and only the serial tells the two apart.
        return device_->mediumSerial_ == serial_ && device_->medium_ == Medium::kWriting;
    }

    // Empty when written, else the reason.
    zvcore::UTF16String WriteWave(const std::string& path, const CDDiscImage::Track& track, int64_t pause,
                                  int64_t length, const std::function<void(int64_t)>& progress) const
    {
        SF_INFO info{};
        info.channels = CDSequence::kChannelCount;
        info.samplerate = CDSequence::kSampleRate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file)
            return u"The track file \"" + zvcore::UTF8to16(path) + u"\" cannot be created: " +
                   zvcore::UTF8to16(sf_strerror(nullptr));
        std::vector<float> planes[2] = {std::vector<float>(size_t(kChunk)), std::vector<float>(size_t(kChunk))};
        std::vector<int16_t> interleaved(size_t(kChunk) * 2);
        bool ok = true;
        for (int64_t done = 0; ok && done < length; done += kChunk) {
            const int64_t n = std::min(kChunk, length - done);
            // Of this chunk, the part before `pause` is silence and the rest the track's audio.
            const int64_t silent = std::clamp<int64_t>(pause - done, 0, n);
            for (unsigned c = 0; c < 2; ++c) {
                std::fill_n(planes[c].begin(), size_t(silent), 0.0f);
                auto entry = track.audio.find(c);
                // A channel without audio in the image is written as silence.
                if (entry != track.audio.end() && n > silent)
                    entry->second.ReadSamples(done + silent - pause, n - silent, planes[c].data() + silent);
                else
                    std::fill_n(planes[c].begin() + silent, size_t(n - silent), 0.0f);
            }
            for (int64_t i = 0; i < n; ++i) {
                interleaved[size_t(2 * i)] = ToSample16(planes[0][size_t(i)]);
                interleaved[size_t(2 * i + 1)] = ToSample16(planes[1][size_t(i)]);
            }
            // Counted in frames of two samples, so n is the number of samples per channel.
            ok = sf_writef_short(file, interleaved.data(), n) == n;
            if (ok && progress)
                progress(done + n);
        }
        // sf_close stands first so that it runs even after a failed write; behind `ok &&` it would
        // be skipped and the file left open. Its own failure counts as well.
        ok = sf_close(file) == 0 && ok;
        if (!ok)
            return u"Writing the track file \"" + zvcore::UTF8to16(path) + u"\" failed (is the disk full?).";
        return {};
    }

    // Lists only the tracks written so far, so it serves finished and broken-off copies alike.
    bool WriteTableOfContents(bool complete, zvcore::UTF16String* errorText) const
    {
        std::string toc = "CD image 1\n";
        toc += std::string("STATUS ") + (complete ? "finished" : "unfinished") + "\n";
        toc += "TRACKS " + std::to_string(written_.size()) + "\n";
        AppendTexts(toc, "DISC", image_->text);
        if (image_->genreCode > 0)
            toc += "DISC GENRECODE " + std::to_string(image_->genreCode) + "\n";
        int64_t start = 0;
        for (size_t i = 0; i < written_.size(); ++i) {
            const std::string owner = "TRACK " + std::to_string(i + 1);
            // START and LENGTH count disc frames, and the pause is part of the length. Tracks of
            // 100 and 250 frames start at 0 and 100. PAUSE below is given in samples instead.
            toc += owner + " FILE " + Quoted(zvcore::UTF8to16(written_[i].file)) + " START " + std::to_string(start) +
                   " LENGTH " + std::to_string(written_[i].frames) + "\n";
            AppendTexts(toc, owner, image_->tracks[i].text);
            const CDDiscImage::Track& track = image_->tracks[i];
            if (track.pause > 0)
                toc += owner + " PAUSE " + std::to_string(track.pause) + "\n";
            if (track.genreCode > 0)
                toc += owner + " GENRECODE " + std::to_string(track.genreCode) + "\n";
            start += written_[i].frames;
        }
        const std::string path = folder_ + "/" + ImageWritableCDDevice::kTableOfContentsName;
        try {
            zvcore::filesupport::SafeSave save{zvcore::filesupport::File(zvcore::UTF8to16(path))};
            {
                std::ofstream out(save.GetTempFile().NativePath(), std::ios::binary | std::ios::trunc);
                out << toc;
                // Flushed before the test, since a full disk may show only when buffered text is
                // really written.
                out.flush();
                if (!out)
                    return Fail(errorText, u"Writing \"" + zvcore::UTF8to16(path) + u"\" failed (is the disk full?).");
            }
            save.Commit();
        } catch (const zvcore::filesupport::file_exception& e) {
            return Fail(errorText, zvcore::UTF8to16(e.what()));
        }
        return true;
    }

    struct Written {
        std::string file;
        // Length of the whole file in disc frames, pause and padding included.
        int64_t frames;
    };

    boost::intrusive_ptr<ImageWritableCDDevice> device_;
    std::shared_ptr<const CDDiscImage> image_;
    std::string folder_;
    unsigned serial_;
    std::vector<Written> written_;
    bool closed_ = false;
};

ImageWritableCDDevice::ImageWritableCDDevice(const std::string& folder, const zvcore::UTF16String& name)
    : WritableCDDevice(name), folder_(folder)
{
}

ImageWritableCDDevice::~ImageWritableCDDevice() = default;

DeviceState ImageWritableCDDevice::GetDeviceState() const
{
    std::lock_guard lock(mutex_);
    switch (medium_) {
    case Medium::kNone: return kDeviceState_NoMedia;
    case Medium::kBlank: return kDeviceState_ReadyToWrite;
    case Medium::kWriting: return kDeviceState_Busy;
    case Medium::kWritten: return kDeviceState_WrittenMedia;
    }
    return kDeviceState_Unknown;
}

// Taking a lock already held succeeds, and so does releasing one that is not held.
bool ImageWritableCDDevice::Lock(bool lock)
{
    std::lock_guard guard(mutex_);
    if (!lock) {
        lock_.reset();
        return true;
    }
    if (lock_)
        return true;
    // Holds text only when the folder cannot be used. If the folder is there but the lock is not
    // obtained, it stays empty, which lets a caller tell the two cases apart.
    lockFailure_.clear();
    if (!MakeFolder(&lockFailure_))
        return false;
    auto held = std::make_unique<zvcore::filesupport::FolderLock>(
        zvcore::filesupport::Dir(zvcore::UTF8to16(folder_)), kLockFileName);
    if (!held->IsHeld())
        return false;
    lock_ = std::move(held);
    return true;
}

bool ImageWritableCDDevice::IsLocked() const
{
    std::lock_guard guard(mutex_);
    return lock_ != nullptr;
}

zvcore::UTF16String ImageWritableCDDevice::GetLockFailureText() const
{
    std::lock_guard guard(mutex_);
    return lockFailure_;
}

// Only looks and creates nothing: a folder passes if it exists or if its parent does. Neither this
// nor MakeFolder takes the mutex, because Lock and BeginWrite call MakeFolder while holding it.
bool ImageWritableCDDevice::CanUseFolder(zvcore::UTF16String* errorText) const
{
    const fs::path folder = WithoutTrailingSeparators(folder_);
    std::error_code ec;
    if (folder.empty())
        return Fail(errorText, u"The drive has no folder to write into.");
    if (fs::is_directory(folder, ec))
        return true;
    // symlink_status does not follow links, so a link to nowhere is refused here; mkdir could not
    // make a folder in its place.
    if (fs::exists(fs::symlink_status(folder, ec)))
        return Fail(errorText, u"\"" + zvcore::UTF8to16(folder_) + u"\" is not a folder.");
    const fs::path parent = ParentOf(folder);
    if (!fs::is_directory(parent, ec))
        return Fail(errorText, u"The folder \"" + zvcore::UTF8to16(folder_) + u"\" cannot be made: \"" +
                                   zvcore::UTF8to16(parent.string()) + u"\" is no folder.");
    return true;
}

bool ImageWritableCDDevice::MakeFolder(zvcore::UTF16String* errorText) const
{
    if (!CanUseFolder(errorText))
        return false;
    const fs::path folder = WithoutTrailingSeparators(folder_);
    std::error_code ec;
    // Only the folder itself: its parent is there (checked above).
    if (::mkdir(folder.c_str(), 0755) == 0)
        return true;
    // Saved at once, because the directory test below may overwrite errno.
    const int error = errno;
    if (fs::is_directory(folder, ec))
        return true; // made meanwhile
    return Fail(errorText, u"The folder \"" + zvcore::UTF8to16(folder_) + u"\" cannot be made: " +
                               zvcore::UTF8to16(std::strerror(error)) + u".");
}

void ImageWritableCDDevice::Reset()
{
    std::lock_guard guard(mutex_);
    medium_ = Medium::kNone;
    // Makes a session still running fail at its next track and keeps its Close from touching the
    // new state.
    ++mediumSerial_;
}

void ImageWritableCDDevice::InsertBlankMedia()
{
    std::lock_guard guard(mutex_);
    medium_ = Medium::kBlank;
    // Counts as a new medium even if a blank or a half-written one was in the drive.
    ++mediumSerial_;
}

std::vector<std::string> ImageWritableCDDevice::GetCopyFolders() const
{
    std::lock_guard guard(mutex_);
    return copies_;
}

bool ImageWritableCDDevice::IsDriveLocked(const std::string& folder)
{
    std::error_code ec;
    // A folder that does not exist counts as not locked.
    if (!fs::is_directory(folder, ec))
        return false;
    zvcore::filesupport::FolderLock probe(zvcore::filesupport::Dir(zvcore::UTF8to16(folder)), kLockFileName);
    return probe.IsHeldElsewhere();
}

std::unique_ptr<WritableCDDevice::WriteSession> ImageWritableCDDevice::BeginWrite(
    std::shared_ptr<const CDDiscImage> image, zvcore::UTF16String* errorText)
{
    if (!image) {
        Fail(errorText, u"There is no disc to write.");
        return nullptr;
    }
    std::lock_guard guard(mutex_);
    if (medium_ != Medium::kBlank) {
        Fail(errorText, u"The drive \"" + GetName() + u"\" holds no blank medium.");
        return nullptr;
    }
    if (!MakeFolder(errorText))
        return nullptr;
    // A new folder per copy, never one that is there already.
    std::string copy;
    // mkdir tests and creates in one step, so two writers cannot get the same folder. With "Copy
    // 1" and "Copy 2" present the result is "Copy 3"; an error other than an existing name ends
    // the search.
    for (int n = 1; n <= kMaxCopies && copy.empty(); ++n) {
        const std::string candidate = folder_ + "/Copy " + std::to_string(n);
        if (::mkdir(candidate.c_str(), 0755) == 0)
            copy = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (copy.empty()) {
        Fail(errorText, u"No folder for the copy can be made in \"" + zvcore::UTF8to16(folder_) + u"\".");
        return nullptr;
    }
    // Changed only once the folder exists, so a failed start leaves the blank medium usable.
    medium_ = Medium::kWriting;
    copies_.push_back(copy);
    // The serial is read under the same lock that set the medium to writing, so it belongs to
    // exactly this medium.
    return std::make_unique<Session>(boost::intrusive_ptr<ImageWritableCDDevice>(this), std::move(image), copy,
                                     mediumSerial_);
}

} // namespace hbe
