#pragma once
// The "set selection" step of a chain of batch actions: sets the time selection of a waveform
// document. It stores the selection the user had when the chain was recorded, either as a part of
// the span it lay in (proportional) or in samples, kept at its distance from the start or from the
// end of the span, and replays it inside a span the caller gives. It changes the selection
// directly, without a history entry, and keeps no last-used settings.

#include <cstdint>

#include "Batch/Actions/BatchAction.h"

namespace app {

class SetSelectionBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "SetSelectionType"

    SetSelectionBatchAction();
    ~SetSelectionBatchAction() override;

    /// A new action in its default state: the whole span.
    static boost::intrusive_ptr<BatchAction> Create();

    int64_t GetSelectionLeft() const;
    int64_t GetSelectionLength() const;
    int64_t GetNumAvailableSamples() const;
    int GetSampleRateOfOriginalSelection() const;
    bool IsUsingSampleBasedSelections() const;
    bool IsSelectionFromFront() const;
    void SetIsUsingSampleBasedSelections(bool sampleBased);
    void SetIsSelectionFromFront(bool fromFront);

    /// Records the document's selection (its play position when nothing is selected) in its
    /// duration and rate. A null document changes nothing.
    void InitializeFromExistingSelection(boost::intrusive_ptr<WaveDocument> document, bool chooseMode);
    /// Records the selection; with `chooseMode`, also picks the mode: proportional for the whole
    /// span, samples from the back for a selection that ends at the span's end, else samples from
    /// the front.
    void InitializeFromExistingSelection(int64_t left, int64_t length, int64_t available, int sampleRate, bool chooseMode);

    /// Places the selection inside the whole file; false for a null document.
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;
    /// Places the stored selection inside the span `spanStart`, `spanLength` of the document and
    /// records it as the action region. False, leaving the selection, for a null document, for a
    /// proportional selection recorded in no samples, and for a non-empty selection that comes out
    /// empty in the span.
    bool ExecuteOnDocumentSelection(boost::intrusive_ptr<WaveDocument> document, int64_t spanStart, int64_t spanLength);

    /// The seven keys in order, each read as it comes; false at the first one missing, the fields
    /// read before it keeping their new values.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;

private:
    // saved
    int64_t selectionLeft_ = 0;
    int64_t selectionLength_ = 100;
    int64_t numAvailableSamples_ = 100; // the length of the span the selection was recorded in
    bool sampleBased_ = false;
    bool fromFront_ = true;
    bool scaleToSampleRate_ = true;
    int32_t originalSampleRate_ = 44100;
};

} // namespace app
