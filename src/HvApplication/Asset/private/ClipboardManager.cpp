/*
 * Owns the application's clipboards: a fixed row of audio ones, picked by index, and one for
 * multitrack clips. Initialize must run before the getters can return a clipboard, and after
 * Terminate they return null again.
 */
#include "Asset/ClipboardManager.h"

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipSelectionClipboardInfo.h"

namespace app {

namespace {
constexpr int kAudioClipboardCount = 5;
} // namespace

ClipboardManager::ClipboardManager() = default;
ClipboardManager::ClipboardManager(const ClipboardManager&) = default;
ClipboardManager& ClipboardManager::operator=(const ClipboardManager&) = default;
ClipboardManager::~ClipboardManager() = default;

ClipboardManager& ClipboardManager::Get()
{
    static ClipboardManager manager;
    return manager;
}

void ClipboardManager::Initialize()
{
    // Released first, so a second Initialize again holds five.
    audioClipboards_.clear();
    for (int i = 0; i < kAudioClipboardCount; ++i)
        audioClipboards_.push_back(new ClipboardTemplate<AudioAndMetadataClipboardInfo>());
    multitrackClipboard_ = new ClipboardTemplate<ClipSelectionClipboardInfo>();
}

void ClipboardManager::Terminate()
{
    // This drops the manager's references only; a clipboard that a caller still holds lives on.
    audioClipboards_.clear();
    multitrackClipboard_.reset();
}

// Empties the clipboards but keeps the objects, so pointers already handed out remain valid and
// see the cleared contents.
void ClipboardManager::PurgeClipboardContents()
{
    for (const auto& clipboard : audioClipboards_)
        if (clipboard)
            clipboard->Clear();
    if (multitrackClipboard_)
        multitrackClipboard_->Clear();
}

boost::intrusive_ptr<Clipboard> ClipboardManager::GetAudioClipboard(ClipboardIndex index) const
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which fails
    // the size check and gives null.
    const auto at = static_cast<uint32_t>(index);
    return at < audioClipboards_.size() ? audioClipboards_[at] : nullptr;
}

boost::intrusive_ptr<Clipboard> ClipboardManager::GetActiveAudioClipboard() const
{
    return GetAudioClipboard(activeIndex_);
}

boost::intrusive_ptr<Clipboard> ClipboardManager::GetMultitrackClipboard() const { return multitrackClipboard_; }

} // namespace app
