#pragma once
// What the spectral forms of the edit commands share: the mask handed to the sequence again
// before an edit reads it, and the spectral edit operation over a range.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Wave/WaveDocument.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
}

namespace app {

/// Hands the document's current mask to SetSpectralBitMask again, so the sequence holds it when
/// the next operation captures its input.
void RefreshSpectralBitMask(WaveDocument& document);

/// A spectral edit of (start, length) of the group's channels, set up with (invert, logMode);
/// null without an asset or a sequence.
boost::intrusive_ptr<hbe::AsyncOperation> CreateSpecEditOperation(WaveDocument& document,
                                                                  const zvcore::UTF16String& progress,
                                                                  const zvcore::UTF16String& description,
                                                                  const WaveDocument::ChannelGroup& group,
                                                                  int64_t start, int64_t length, bool invert,
                                                                  bool logMode);

} // namespace app
