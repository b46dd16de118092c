#pragma once
// The item of the audio clipboards: copied audio with its metadata. The clipboards never look
// inside it; the waveform document's copy and paste fill and read it.

#include "Asset/ClipboardTemplate.h"

namespace app {

class AudioAndMetadataClipboardInfo {};

extern template class ClipboardTemplate<AudioAndMetadataClipboardInfo>;

} // namespace app
