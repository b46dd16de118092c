#pragma once
// The view state undo puts back around an action of a waveform document: the document restorer's
// time selection and action region, and the frequency selection with its point selections and
// spectral bit mask; and the document itself, which the restorer keeps alive for as long as the
// history holds it.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Document/DocumentStateRestorer.h"
#include "Wave/FrequencyPointSelection.h"

namespace hbe::spectral {
class BitMask;
}

namespace app {

class WaveDocument;

class WaveDocumentStateRestorer : public DocumentStateRestorer {
public:
    /// Captures the document's present state; the bit mask is shared, not copied.
    explicit WaveDocumentStateRestorer(boost::intrusive_ptr<WaveDocument> document);
    ~WaveDocumentStateRestorer() override;

    /// Puts a frequency selection back when one was on and valid, before the selection and the
    /// action region (DocumentStateRestorer::RestoreState), whose finalizing hands it to the
    /// sequence. Without one the document's frequency selection stays as it is.
    void RestoreState() override;
    /// True when the other is a waveform restorer with the same selection and action region and
    /// the same frequency selection: both without one, or the same edges and number of point
    /// selections and, when there are any, first point selections with the same number of
    /// points, the same first point, and at least one point.
    /// @pre `other` is a DocumentStateRestorer (see DocumentStateRestorer::MergeIn).
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override;

private:
    boost::intrusive_ptr<WaveDocument> document_;
    bool frequencySelectionValid_;
    float frequencyLow_;
    float frequencyHigh_;
    std::vector<FrequencyPointSelection> frequencyPointSelections_;
    boost::intrusive_ptr<hbe::spectral::BitMask> spectralBitMask_;
};

} // namespace app
