#pragma once
// Reaches the effect preview state of a waveform document that only a preview build sets, so the
// selection and position tests can stand a build's result in place, and the state prepared for
// the next completion, which only completions use up; and hands the band splitter's completion
// operations of other kinds than the effect's own.

#include <cstdint>
#include <utility>

#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AsyncOperation.h"

namespace app {

class WaveDocumentTestAccess {
public:
    /// The region of the main audio the last build rendered.
    static void SetPreviewRegion(WaveDocument& document, int64_t start, int64_t length)
    {
        document.impl_->previewRegionStart = start;
        document.impl_->previewRegionLength = length;
    }
    /// A build of an active document makes a new one each time.
    static boost::intrusive_ptr<zvplayer::Player> GetPreviewPlayer(const WaveDocument& document)
    {
        return document.impl_->previewPlayer;
    }
    /// The state a caller prepared for the next completion that restores one.
    static boost::intrusive_ptr<DocumentStateRestorer> GetPostActionState(const WaveDocument& document)
    {
        return document.impl_->postActionState;
    }
    /// What the end of a band split runs.
    static void CompleteBandSplit(WaveDocument& document, boost::intrusive_ptr<hbe::AsyncOperation> operation)
    {
        document.OnFrequencyBandSplitterComplete(std::move(operation));
    }
};

} // namespace app
