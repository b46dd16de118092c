/*
 * Supplies the defaults of the drive classes: a plain device has no tracks and opens none, and a
 * writable one burns at least one copy.
 */
#include "hbe/CDDevice.h"

#include <algorithm>

#include "hbe/MediaReader.h"
#include "hbe/WritableCDDevice.h"

namespace hbe {

CDDevice::CDDevice(const zvcore::UTF16String& name) : name_(name) {}

CDDevice::~CDDevice() = default;

int CDDevice::GetTrackCount() const { return 0; }

boost::intrusive_ptr<MediaReader> CDDevice::OpenTrack(unsigned, zvcore::UTF16String* errorText) const
{
    // The text is optional; the null result alone signals the failure.
    if (errorText)
        *errorText = u"The drive \"" + name_ + u"\" cannot read audio tracks.";
    return nullptr;
}

WritableCDDevice::WritableCDDevice(const zvcore::UTF16String& name) : CDDevice(name) {}

WritableCDDevice::~WritableCDDevice() = default;

// Empty means no specific reason; the burn then says the drive is in use.
zvcore::UTF16String WritableCDDevice::GetLockFailureText() const { return {}; }

// Copies left are counted down after each copy; a count of 0 would never reach its end.
unsigned WritableCDDevice::GetNumberOfCopies() const { return std::max(1u, copies_.load()); }

void WritableCDDevice::SetNumberOfCopies(unsigned copies) { copies_ = std::max(1u, copies); }

} // namespace hbe
