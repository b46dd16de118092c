/*
 * Implements the batch step that sets the time selection of a waveform document from a stored one.
 * The stored selection is applied in one of three ways: as a proportion of the target span, as
 * samples counted from its front, or as samples counted from its end.
 * InitializeFromExistingSelection records the numbers and can choose the way; ExecuteOnDocument
 * passes the whole document as the span to ExecuteOnDocumentSelection, which works out the new
 * range and sets it. Position sums go through saturating helpers, since loaded values can be
 * extreme.
 */
#include "Batch/Actions/SetSelectionBatchAction.h"

#include <algorithm>
#include <limits>

#include "Batch/Actions/BatchActionManager.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "zvcore/proplist/PropList.h"

namespace app {

const zvcore::UTF16String SetSelectionBatchAction::kID = u"SetSelectionType";

namespace {

const std::string kSelectionLeftKey = "SelectionLeft";
const std::string kSelectionLengthKey = "SelectionLength";
const std::string kNumAvailableSamplesKey = "NumAvailableSamples";
const std::string kSampleBasedKey = "IsUsingSampleBasedSelections";
const std::string kFromFrontKey = "IsSelectionFromFront";
const std::string kScaleToSampleRateKey = "ScaleSelectionToSampleRate";
const std::string kOriginalSampleRateKey = "SampleRateOfOriginalSelection";

// After the id, in this file: the id is built before the registration reads it.
const BatchActionManager::Registration kRegistration(SetSelectionBatchAction::kID, &SetSelectionBatchAction::Create);

// Stored values come from favorites files: sums with document positions stop at the 64-bit ends.
int64_t Add(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

int64_t Sub(int64_t a, int64_t b)
{
    int64_t difference = 0;
    // Subtracting a negative number moves upward, so the ends are swapped compared with Add: 0
    // minus the smallest value gives the largest.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return difference;
}

// Truncates toward zero, clamped to the 64-bit range (a cast of a double outside it is undefined).
int64_t Truncate(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // Two to the 63rd is exact as a double, while the largest 64-bit integer is not, so the test
    // is against the power itself. The negated form also catches NaN before it reaches the cast.
    if (!(value < kTwoTo63))
        return std::numeric_limits<int64_t>::max();
    if (value < -kTwoTo63)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

} // namespace

SetSelectionBatchAction::SetSelectionBatchAction() : BatchAction(kID)
{
    SetDisplayString(GetLocString("$$$/app/batch/SetSelectionBatchAction=Set Selection"));
}

SetSelectionBatchAction::~SetSelectionBatchAction() = default;

boost::intrusive_ptr<BatchAction> SetSelectionBatchAction::Create()
{
    return boost::intrusive_ptr<BatchAction>(new SetSelectionBatchAction());
}

int64_t SetSelectionBatchAction::GetSelectionLeft() const { return selectionLeft_; }
int64_t SetSelectionBatchAction::GetSelectionLength() const { return selectionLength_; }
int64_t SetSelectionBatchAction::GetNumAvailableSamples() const { return numAvailableSamples_; }
int SetSelectionBatchAction::GetSampleRateOfOriginalSelection() const { return originalSampleRate_; }
bool SetSelectionBatchAction::IsUsingSampleBasedSelections() const { return sampleBased_; }
bool SetSelectionBatchAction::IsSelectionFromFront() const { return fromFront_; }
// The direction set by SetIsSelectionFromFront matters only while sample-based selections are in
// use; the proportional way ignores it.
void SetSelectionBatchAction::SetIsUsingSampleBasedSelections(bool sampleBased) { sampleBased_ = sampleBased; }
void SetSelectionBatchAction::SetIsSelectionFromFront(bool fromFront) { fromFront_ = fromFront; }

void SetSelectionBatchAction::InitializeFromExistingSelection(boost::intrusive_ptr<WaveDocument> document, bool chooseMode)
{
    if (!document)
        return;
    const int rate = document->GetAudioSampleRate();
    const int64_t duration = document->GetDuration();
    const int64_t length = document->GetSelectionLength();
    const int64_t left = document->GetSelectionLeft();
    InitializeFromExistingSelection(left, length, duration, rate, chooseMode);
}

void SetSelectionBatchAction::InitializeFromExistingSelection(int64_t left, int64_t length, int64_t available,
                                                              int sampleRate, bool chooseMode)
{
    selectionLeft_ = left;
    selectionLength_ = length;
    numAvailableSamples_ = available;
    originalSampleRate_ = sampleRate;
    scaleToSampleRate_ = true;
    // Without chooseMode the numbers are replaced but the way of applying them stays as it was.
    if (!chooseMode)
        return;
    sampleBased_ = true;
    fromFront_ = true;
    // With 1000 samples available, left 0 and length 1000 is the whole document and becomes a
    // proportion, so it covers all of a target of another length. Left 800 and length 200 touches
    // the end and is counted from there. Left 100 and length 200 is counted from the front.
    if (left == 0 && length == available)
        sampleBased_ = false;
    else if (Add(left, length) == available)
        fromFront_ = false;
}

bool SetSelectionBatchAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    const int64_t duration = document->GetDuration();
    return ExecuteOnDocumentSelection(document, 0, duration);
}

bool SetSelectionBatchAction::ExecuteOnDocumentSelection(boost::intrusive_ptr<WaveDocument> document, int64_t spanStart,
                                                         int64_t spanLength)
{
    if (!document)
        return false;
    const int64_t spanEnd = Add(spanStart, spanLength);
    int64_t left = selectionLeft_;
    int64_t length = selectionLength_;
    int64_t start = 0;
    int64_t newLength = 0;
    if (!sampleBased_) {
        // A proportion of no samples has no value (a damaged favorite).
        if (numAvailableSamples_ == 0)
            return false;
        const double available = double(numAvailableSamples_);
        // Left 250 and length 500 of 1000 available samples, applied to a span of 2000 from 0,
        // give start 500 and length 1000. Sample rates play no part here, as only ratios are used.
        start = Add(spanStart, Truncate(double(spanLength) * (double(left) / available)));
        newLength = Truncate(double(spanLength) * (double(length) / available));
    } else {
        const int rate = document->GetAudioSampleRate();
        // An original rate of 0 means there is nothing to convert from, so the stored sample
        // counts are used as they are.
        if (scaleToSampleRate_ && originalSampleRate_ != 0 && originalSampleRate_ != rate) {
            left = hbe::UpdateValueFromSampleRateChange(left, originalSampleRate_, rate);
            length = hbe::UpdateValueFromSampleRateChange(length, originalSampleRate_, rate);
        }
        if (fromFront_) {
            // Cuts the selection at the end of the span: left 300 and length 400 in a span from 0
            // to 500 give start 300 and length 200. A left of 600 gives start 500 and length 0.
            start = std::min(Add(spanStart, left), spanEnd);
            newLength = std::min(length, Sub(spanEnd, start));
        } else {
            // The gap is the distance from the selection's end to the end of the material. At
            // equal rates, 1000 available, left 700 and length 200 give a gap of 100; in a span
            // from 0 to 500 the end is 400 and the start 200. In a span from 0 to 150 the end is
            // 50, so the length is cut to 50 and the start is 0.
            const int64_t gap = std::max<int64_t>(Sub(Sub(numAvailableSamples_, length), left), 0);
            const int64_t end = std::max(Sub(spanEnd, gap), spanStart);
            newLength = std::min(length, Sub(end, spanStart));
            start = Sub(end, newLength);
        }
    }
    // A range that shrank to nothing fails before the document is changed. A stored length of 0 is
    // a plain position and goes on.
    if (length > 0 && newLength == 0)
        return false;
    // The sync mode depends on the wanted length, not the cut one. The action region then gets the
    // same range as the time selection.
    document->SetTimeSelection(start, newLength, length == 0 ? kCTISync_Always : kCTISync_IfInSync, true);
    document->SetActionRegion(start, newLength);
    return true;
}

bool SetSelectionBatchAction::LoadSettingsFromPropList(const zvcore::proplist::PropList& list)
{
    // The chain stops at the first value that cannot be read, so false means the settings are
    // incomplete. A key added here becomes required, and lists saved without it would no longer
    // load.
    return list.GetValue(kSelectionLeftKey, selectionLeft_) && list.GetValue(kSelectionLengthKey, selectionLength_) &&
           list.GetValue(kNumAvailableSamplesKey, numAvailableSamples_) && list.GetValue(kSampleBasedKey, sampleBased_) &&
           list.GetValue(kFromFrontKey, fromFront_) && list.GetValue(kScaleToSampleRateKey, scaleToSampleRate_) &&
           list.GetValue(kOriginalSampleRateKey, originalSampleRate_);
}

void SetSelectionBatchAction::SaveSettingsAsPropList(zvcore::proplist::PropList& list) const
{
    // The base class writes its part first; the keys after it must cover all those the loading
    // chain asks for.
    BatchAction::SaveSettingsAsPropList(list);
    list.SetValue(kSelectionLeftKey, selectionLeft_);
    list.SetValue(kSelectionLengthKey, selectionLength_);
    list.SetValue(kNumAvailableSamplesKey, numAvailableSamples_);
    list.SetValue(kSampleBasedKey, sampleBased_);
    list.SetValue(kFromFrontKey, fromFront_);
    list.SetValue(kScaleToSampleRateKey, scaleToSampleRate_);
    list.SetValue(kOriginalSampleRateKey, originalSampleRate_);
}

} // namespace app
