/*
 * Burns a disc layout to a drive as an asynchronous operation. The constructor captures the layout
 * into an image, and Process later works from that image alone: it locks the drive, opens a write
 * session, writes the tracks in order and closes the session. Failures leave Process as
 * exceptions, a cancel as a plain return, and the drive is unlocked on each of these ways out.
 */
#include "hbe/BurnToCDOperation.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "hbe/AsyncOperationException.h"
#include "hbe/CDDiscImage.h"
#include "hbe/CDSequence.h"
#include "hbe/WritableCDDevice.h"

namespace hbe {

namespace {

constexpr const char16_t* kProgressText = u"Burning Audio CD...";
constexpr const char16_t* kDescription = u"Burn Audio CD";
constexpr const char16_t* kSuccessMessage = u"The audio CD was burned successfully.";

[[noreturn]] void Throw(const zvcore::UTF16String& why) { throw AsyncOperationException(AsyncOperationError(1, why)); }

// Callers lock the drive for a burn and never unlock it: the end of the burn does.
void ReleaseLock(const boost::intrusive_ptr<WritableCDDevice>& device)
{
    if (device)
        device->Lock(false);
}

} // namespace

// The device, image and captureError are set in the constructor and only read afterwards. Process
// changes the other two while they may be queried, so the count is atomic and the message is
// guarded by the mutex.
struct BurnToCDOperation::Impl {
    boost::intrusive_ptr<WritableCDDevice> device;
    std::shared_ptr<const CDDiscImage> image;
    zvcore::UTF16String captureError;
    std::atomic<size_t> tracksWritten{0};
    mutable std::mutex mutex;
    zvcore::UTF16String successMessage;
};

BurnToCDOperation::BurnToCDOperation(const boost::intrusive_ptr<WritableCDDevice>& device,
                                     const boost::intrusive_ptr<CDSequence>& layout)
    : AsyncOperation(kProgressText, kDescription), impl_(std::make_unique<Impl>())
{
    impl_->device = device;
    // A failed capture is not reported here: the image stays null, and Process throws the text
    // kept in captureError.
    if (layout)
        impl_->image = CaptureCDDiscImage(*layout, &impl_->captureError);
    // Also an operation cancelled before it ran ends here, and before any slot of its owner.
    ConnectToProcessingFinishedSignal([device](AsyncOperationPtr) { ReleaseLock(device); },
                                      std::numeric_limits<int>::min());
}

BurnToCDOperation::~BurnToCDOperation() = default;

zvcore::UTF16String BurnToCDOperation::GetSuccessMessage() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->successMessage;
}

boost::intrusive_ptr<WritableCDDevice> BurnToCDOperation::GetDevice() const { return impl_->device; }

// Counts tracks written completely; the number stays readable after a failure or a cancel.
size_t BurnToCDOperation::GetTracksWritten() const { return impl_->tracksWritten; }

void BurnToCDOperation::Process()
{
    const auto& device = impl_->device;
    // Declared before the first throw and before the session, so every exit unlocks the drive, and
    // the session is destroyed before that happens.
    struct Release {
        const boost::intrusive_ptr<WritableCDDevice>& device;
        ~Release() { ReleaseLock(device); }
    } release{device};

    if (!device)
        Throw(u"There is no drive to burn on.");
    const auto& image = impl_->image;
    if (!image)
        Throw(impl_->captureError.empty() ? zvcore::UTF16String(u"There is no disc layout to burn.") : impl_->captureError);
    if (image->tracks.empty())
        Throw(u"The disc layout has no tracks.");
    if (!device->Lock(true)) {
        const zvcore::UTF16String why = device->GetLockFailureText();
        Throw(why.empty() ? u"The drive \"" + device->GetName() + u"\" is in use." : why);
    }

    zvcore::UTF16String why;
    auto session = device->BeginWrite(image, &why);
    if (!session)
        Throw(why);
    int64_t total = 0;
    for (const auto& t : image->tracks)
        total += std::max<int64_t>(t.pause, 0) + std::max<int64_t>(t.length, 0);
    // Keeps the progress division valid when all pauses and lengths are 0.
    total = std::max<int64_t>(total, 1);

    int64_t before = 0;
    for (size_t i = 0; i < image->tracks.size(); ++i) {
        // A track is written whole: a cancel waits for the next one.
        if (IsCancelRequested()) {
            session->Close(false, nullptr);
            return;
        }
        // Two tracks of 1000 samples, with 500 written of the second, give 100 * 1500 / 2000 = 75.
        // The cap of 99.9 leaves 100 for a session that has closed successfully.
        auto progress = [&](int64_t samples) {
            SetProgress(float(std::min(99.9, 100.0 * double(before + samples) / double(total))));
        };
        if (!session->WriteTrack(i, progress, &why)) {
            session->Close(false, nullptr);
            Throw(why);
        }
        impl_->tracksWritten = i + 1;
        before += std::max<int64_t>(image->tracks[i].pause, 0) + std::max<int64_t>(image->tracks[i].length, 0);
    }
    // The loop tests for a cancel before each track, so one requested during the last track is
    // noticed here.
    if (IsCancelRequested()) {
        session->Close(false, nullptr);
        return;
    }
    if (!session->Close(true, &why))
        Throw(why);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->successMessage = kSuccessMessage;
    }
    SetCompletionText(kSuccessMessage);
    SetProgress(100.0f);
}

} // namespace hbe
