/*
 * Defaults the special members of the audio clipboard item out of line, where the metadata and bit
 * mask headers are included. Copies are memberwise, so a pointer member's target is shared, not
 * duplicated.
 */
#include "Asset/AudioAndMetadataClipboardInfo.h"

#include "hbe/XmpMetadata.h"
#include "hbe/spectral/BitMask.h"

namespace app {

AudioAndMetadataClipboardInfo::AudioAndMetadataClipboardInfo() = default;
AudioAndMetadataClipboardInfo::AudioAndMetadataClipboardInfo(const AudioAndMetadataClipboardInfo& other) = default;
// Being noexcept lets a std::vector move items when it grows.
AudioAndMetadataClipboardInfo::AudioAndMetadataClipboardInfo(AudioAndMetadataClipboardInfo&& other) noexcept = default;
AudioAndMetadataClipboardInfo&
AudioAndMetadataClipboardInfo::operator=(const AudioAndMetadataClipboardInfo& other) = default;
AudioAndMetadataClipboardInfo&
AudioAndMetadataClipboardInfo::operator=(AudioAndMetadataClipboardInfo&& other) noexcept = default;
AudioAndMetadataClipboardInfo::~AudioAndMetadataClipboardInfo() = default;

} // namespace app
