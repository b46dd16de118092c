#pragma once
// The drive burning reaches while no real one is: every copy becomes a new folder "Copy <n>" in
// the drive's folder, holding one 16-bit 44,100 Hz stereo WAV file per track ("Track 01.wav", ...)
// and the table of contents "toc.txt":
//
//     CD image 1
//     STATUS finished                         (or unfinished: cancelled or failed part-way)
//     TRACKS 2                                (tracks written)
//     DISC TITLE "Audio CD"                   (CD-Text: TITLE, ARTIST, GENRE, else TEXT<item>)
//     TRACK 1 FILE "Track 01.wav" START 0 LENGTH 300    (in CD frames, pause included)
//     TRACK 1 TITLE "Intro"
//     TRACK 1 PAUSE 88200                     (samples of silence at the head of its file)
//     TRACK 1 GENRECODE 5                     (disc and tracks; PAUSE and GENRECODE only above 0)
//
// Texts are UTF-8 in double quotes, with \" \\ \n \r \t and \xNN for other control characters.
// Samples are rounded to 16 bits (no dither), so 16-bit audio comes back exactly.
//
// The drive's folder is made when first needed, and only the folder itself: its parent must be a
// folder already, so a mistyped path never makes a chain of folders anywhere.
//
// The medium is state of the object: blank (ready to write) when made, busy while a copy is
// written, written afterwards; Reset takes it out, InsertBlankMedia puts a blank one in. The lock
// is a lock file "drive.lock" in the folder, so a second device on the same folder cannot take it;
// it is released with Lock(false), when a burn on the drive ends, and with the object.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hbe/WritableCDDevice.h"

namespace zvcore::filesupport {
class FolderLock;
}

namespace hbe {

class ImageWritableCDDevice : public WritableCDDevice {
public:
    static constexpr const char* kTableOfContentsName = "toc.txt";
    static constexpr const char16_t* kLockFileName = u"drive.lock";

    /// A drive writing into `folder` (UTF-8; made when first needed, in a parent that exists).
    explicit ImageWritableCDDevice(const std::string& folder, const zvcore::UTF16String& name = u"Disc Image Writer");
    ~ImageWritableCDDevice() override;

    DeviceState GetDeviceState() const override;
    bool Lock(bool lock) override;
    bool IsLocked() const override;
    zvcore::UTF16String GetLockFailureText() const override;
    /// Takes the medium out: no medium until InsertBlankMedia.
    void Reset() override;
    std::unique_ptr<WriteSession> BeginWrite(std::shared_ptr<const CDDiscImage> image,
                                             zvcore::UTF16String* errorText) override;

    /// Puts a blank medium in (replacing any other).
    void InsertBlankMedia();

    const std::string& GetFolder() const { return folder_; }
    /// Whether the folder is there or can be made (a name in a folder that exists); false, with
    /// the reason, otherwise. Makes nothing.
    bool CanUseFolder(zvcore::UTF16String* errorText) const;
    /// The folders of the copies begun, finished or not, in order.
    std::vector<std::string> GetCopyFolders() const;
    /// Whether any device, in this process or another, holds the lock of the drive in `folder`.
    static bool IsDriveLocked(const std::string& folder);

private:
    class Session;
    /// Makes the folder when it is not there, in a parent that is; false, with the reason, otherwise.
    bool MakeFolder(zvcore::UTF16String* errorText) const;

    enum class Medium { kNone, kBlank, kWriting, kWritten };

    const std::string folder_;
    mutable std::mutex mutex_;
    Medium medium_ = Medium::kBlank;
    /// Counts media put in, so a session notices its medium was taken out.
    unsigned mediumSerial_ = 0;
    std::unique_ptr<zvcore::filesupport::FolderLock> lock_;
    zvcore::UTF16String lockFailure_;
    std::vector<std::string> copies_;
};

} // namespace hbe
