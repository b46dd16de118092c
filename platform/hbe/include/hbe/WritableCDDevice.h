#pragma once
// A CD drive that writes audio discs: its lock, its reset, the copies to make, and the writing of
// one copy, track by track, for the burn operation (BurnToCDOperation).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "hbe/CDDevice.h"

namespace hbe {

struct CDDiscImage;

class WritableCDDevice : public CDDevice {
public:
    /// One copy being written. Tracks are written in disc order, each whole; `Close` ends the copy.
    class WriteSession {
    public:
        virtual ~WriteSession() = default;
        /// Writes the image's track `index`; `progress` is told the track's frames (samples)
        /// written so far. False, with the reason, when the track could not be written.
        virtual bool WriteTrack(size_t index, const std::function<void(int64_t)>& progress,
                                zvcore::UTF16String* errorText) = 0;
        /// Ends the copy: complete when `finished`, otherwise marked unfinished (cancelled or failed
        /// part-way). False, with the reason, when the copy could not be closed.
        virtual bool Close(bool finished, zvcore::UTF16String* errorText) = 0;
    };

    /// Takes (true) or releases (false) the drive's lock, which keeps the medium in while it is
    /// written. Taking a lock the drive holds already succeeds; false when it cannot be taken.
    virtual bool Lock(bool lock) = 0;
    virtual bool IsLocked() const = 0;
    /// Why the last Lock(true) failed when the drive knows more than that another holds it; empty
    /// otherwise.
    virtual zvcore::UTF16String GetLockFailureText() const;
    /// Ends what the drive was doing with its medium and ejects it, ready for the next one.
    virtual void Reset() = 0;

    /// Copies a burn makes; never below 1 (a drive told 0 makes one).
    unsigned GetNumberOfCopies() const;
    void SetNumberOfCopies(unsigned copies);

    /// Begins writing one copy of the image on the medium in the drive (called on the burn's
    /// worker). Null, with the reason, when the drive holds no blank medium or cannot write.
    virtual std::unique_ptr<WriteSession> BeginWrite(std::shared_ptr<const CDDiscImage> image,
                                                     zvcore::UTF16String* errorText) = 0;

    ~WritableCDDevice() override;

protected:
    explicit WritableCDDevice(const zvcore::UTF16String& name);

private:
    std::atomic<unsigned> copies_{1};
};

} // namespace hbe
