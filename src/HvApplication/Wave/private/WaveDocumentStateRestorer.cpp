/*
 * Keeps a waveform document's frequency selection beside the state its base class restores. The
 * constructor takes the snapshot, RestoreState writes it back ahead of the base's state, and
 * MergeIn decides whether another restorer describes the same state. A single flag governs the
 * frequency part: without a valid, enabled frequency selection at construction, restoring leaves
 * the document's current one alone.
 */
#include "Wave/WaveDocumentStateRestorer.h"

#include <utility>

#include "Wave/WaveDocument.h"
#include "hbe/spectral/BitMask.h"

namespace app {

// The base receives its own reference before the parameter is moved from. The members that follow
// read through document_, so it must be declared ahead of them in the class.
WaveDocumentStateRestorer::WaveDocumentStateRestorer(boost::intrusive_ptr<WaveDocument> document)
    : DocumentStateRestorer(document),
      document_(std::move(document)),
      frequencySelectionValid_(document_->IsFrequencySelectionEnabled() && document_->IsValidFrequencySelection()),
      frequencyLow_(document_->GetFrequencyLow()),
      frequencyHigh_(document_->GetFrequencyHigh()),
      spectralBitMask_(document_->GetSpectralBitMask())
{
    document_->GetFrequencyPointSelections(frequencyPointSelections_);
}

WaveDocumentStateRestorer::~WaveDocumentStateRestorer() = default;

void WaveDocumentStateRestorer::RestoreState()
{
    // The frequency state first: finalizing the selection below pushes it to the sequence.
    if (frequencySelectionValid_) {
        // Both edges, the point selections and the mask go back together.
        document_->SetFrequencySelection(frequencyLow_, frequencyHigh_, false);
        document_->SetFrequencyPointSelections(frequencyPointSelections_);
        document_->SetSpectralBitMask(spectralBitMask_);
    }
    DocumentStateRestorer::RestoreState();
}

bool WaveDocumentStateRestorer::MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other)
{
    if (!DocumentStateRestorer::MergeIn(other))
        return false;
    const auto* restorer = dynamic_cast<const WaveDocumentStateRestorer*>(other.get());
    if (!restorer)
        return false;
    // Neither side has a frequency selection, so the stored edges do not matter and the base's
    // agreement is enough.
    if (!frequencySelectionValid_ && !restorer->frequencySelectionValid_)
        return true;
    // Compared as floats: an edge that is no number equals nothing.
    if (frequencySelectionValid_ != restorer->frequencySelectionValid_ || frequencyLow_ != restorer->frequencyLow_ ||
        frequencyHigh_ != restorer->frequencyHigh_)
        return false;
    const std::vector<FrequencyPointSelection>& mine = frequencyPointSelections_;
    const std::vector<FrequencyPointSelection>& theirs = restorer->frequencyPointSelections_;
    if (mine.size() != theirs.size())
        return false;
    if (mine.empty())
        return true;
    // The first selections stand for the rest.
    const std::vector<FrequencyPoint>& a = mine.front().points;
    const std::vector<FrequencyPoint>& b = theirs.front().points;
    // The first selections match only if both have the same nonzero number of points and begin at
    // the same time and frequency.
    return !a.empty() && a.size() == b.size() && a.front().time == b.front().time &&
           a.front().frequency == b.front().frequency;
}

} // namespace app
