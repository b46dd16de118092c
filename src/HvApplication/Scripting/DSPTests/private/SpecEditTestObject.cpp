/*
 * Gives scripts a spectral edit of the active document by two routes. Run streams the target range
 * through one SpecEdit processor per channel and writes the output back over the audio; RunAsync
 * puts the band and mask on the document and starts the document's own edit. Both take the band
 * from the script, or leave it to the document when the high edge is 0. The log mode reaches both
 * routes, while the mask from SetShape and the invert flag are used by RunAsync alone.
 */
#include "Scripting/DSPTests/SpecEditTestObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/DSPTests/private/TestWriteBack.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/spectral/BitMask.h"
#include "hbe/spectral/SpecEdit.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::SpecEditTestObject);

namespace hsc::dom {

namespace {

// The samples a chunk holds at least.
constexpr int64_t kMinimumChunk = 10000;

using MaskPtr = boost::intrusive_ptr<hbe::spectral::BitMask>;

/// A disc of 100 x 100 cells centred on (50, 50): a ramp up to the rim of an inner disc, full
/// to near the edge, then a soft edge one cell wide.
MaskPtr Disc()
{
    const MaskPtr mask(new hbe::spectral::BitMask(100, 100));
    // The loop skips cells further than 49.5 from the centre, so the corners keep what Clear
    // leaves.
    mask->Clear();
    uint8_t* cells = mask->GetMask();
    // Without cells the result is null, and SetShape then leaves the object with no mask.
    if (!cells)
        return nullptr;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // The centre is a cell, not the middle of the grid, so the disc is not symmetric at
            // the borders: in row 50, column 0 is 50 away and is skipped, while column 99 is 49
            // away and gets 0.5 * 255, stored as 127.
            const double d = std::sqrt(double((x - 50) * (x - 50) + (y - 50) * (y - 50)));
            uint8_t& cell = cells[y * 100 + x];
            // The inner disc is 0 at its centre and rises outwards: a distance of 12 gives 123.6,
            // stored as 123. Both ramps stay within 0 to 255, so the casts to uint8_t cannot wrap.
            if (d <= 24.75)
                cell = uint8_t(d / 24.75 * 255.0);
            else if (d <= 48.5)
                cell = 255;
            else if (d <= 49.5)
                cell = uint8_t((49.5 - d) * 255.0);
        }
    return mask;
}

/// A ramp of 1000 columns rising from 0 to 254, the same in all 20 rows.
MaskPtr Ramp()
{
    const MaskPtr mask(new hbe::spectral::BitMask(1000, 20));
    mask->Clear();
    uint8_t* cells = mask->GetMask();
    if (!cells)
        return nullptr;
    for (int x = 0; x < 1000; ++x) {
        // Divides by the width, not by the last column's index, so full strength is not reached:
        // column 500 gives 127 and column 999 gives 254.745, stored as 254.
        const auto v = uint8_t(double(x) * 255.0 / 1000.0);
        for (int y = 0; y < 20; ++y)
            cells[y * 1000 + x] = v;
    }
    return mask;
}

} // namespace

SpecEditTestObject::SpecEditTestObject() : zvscripting::ScriptObject(GetClassname()) {}

// Copies the mask pointer, not the cells. SetShape swaps the pointer, which leaves the other
// object alone, but RunAsync writes the log mode into the mask itself, which both objects share.
SpecEditTestObject::SpecEditTestObject(const SpecEditTestObject& other)
    : zvscripting::ScriptObject(GetClassname()),
      lowHz_(other.lowHz_),
      highHz_(other.highHz_),
      shape_(other.shape_),
      logMode_(other.logMode_),
      invert_(other.invert_),
      mask_(other.mask_)
{
}

SpecEditTestObject::~SpecEditTestObject() = default;

const char* SpecEditTestObject::GetClassname() { return "SpecEdit"; }

const char* SpecEditTestObject::GetDescription() { return "CLASS DESCRIPTION HERE"; }

void SpecEditTestObject::DefineObject()
{
    using namespace zvscripting;
    using T = SpecEditTestObject;
    definition::Items<T> items;
    const char* const help = "SHORT DESCRIPTION HERE";
    const unsigned int script = kAccess_ScriptingThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    // The runs are registered for main-thread access because they work on the document; the
    // settings below only touch members and use the scripting thread.
    items.Method("run", &T::Run, kAccess_MainThread | kItem_Excluded, help);
    items.Method("runAsync", &T::RunAsync, kAccess_MainThreadChange | kItem_Excluded, help);
    items.Method("runFillClick", &T::RunFillClick, kAccess_MainThread | kItem_Excluded, help);
    items.Method("setLoHz", &T::SetLoHz, script, help, ParameterType<double>("loHz"));
    items.Method("getLoHz", &T::GetLoHz, script, help);
    items.Method("setHiHz", &T::SetHiHz, script, help, ParameterType<double>("hiHz"));
    items.Method("getHiHz", &T::GetHiHz, script, help);
    items.Method("setShape", &T::SetShape, script, help, ParameterType<unsigned int>("shape"));
    items.Method("getShape", &T::GetShape, script, help);
    items.Method("setLogMode", &T::SetLogMode, script, help, ParameterType<unsigned int>("mode"));
    items.Method("getLogMode", &T::GetLogMode, script, help);
    items.Method("setInvert", &T::SetInvert, script, help, ParameterType<unsigned int>("invert"));
    items.Method("getInvert", &T::GetInvert, script, help);
}

// --- settings

bool SpecEditTestObject::SetLoHz(double loHz)
{
    lowHz_ = loHz;
    return true;
}

double SpecEditTestObject::GetLoHz() { return lowHz_; }

// A high edge of exactly 0 switches off the low edge too: with 200 and 0 both runs use the
// document's band, not one starting at 200 Hz.
bool SpecEditTestObject::SetHiHz(double hiHz)
{
    highHz_ = hiHz;
    return true;
}

double SpecEditTestObject::GetHiHz() { return highHz_; }

// Builds the mask at once: 0 for none, 1 for the disc, 2 for the ramp. Another number is stored
// and read back, but the mask of the earlier choice stays.
bool SpecEditTestObject::SetShape(unsigned int shape)
{
    shape_ = shape;
    if (shape == 0)
        mask_.reset();
    else if (shape == 1)
        mask_ = Disc();
    else if (shape == 2)
        mask_ = Ramp();
    return true;
}

unsigned int SpecEditTestObject::GetShape() { return shape_; }

// Run's processors and the mask get the number itself; the document's edit is told only whether it
// is non-zero.
bool SpecEditTestObject::SetLogMode(unsigned int mode)
{
    logMode_ = mode;
    return true;
}

unsigned int SpecEditTestObject::GetLogMode() { return logMode_; }

// Reduced to a flag, so 5 reads back as 1.
bool SpecEditTestObject::SetInvert(unsigned int invert)
{
    invert_ = invert != 0;
    return true;
}

unsigned int SpecEditTestObject::GetInvert() { return invert_ ? 1u : 0u; }

// --- the runs

bool SpecEditTestObject::Run()
{
    const std::optional<dsptests::WriteBackTarget> target = dsptests::FindTarget();
    if (!target)
        return false;
    const double rate = double(target->sampleRate);
    // No band of the script's own (NaN counts as one): the document's frequency selection.
    double low = lowHz_, high = highHz_;
    if (highHz_ == 0.0) {
        // The document keeps its edges as fractions of half the sample rate: at 48000 Hz an edge
        // of 0.25 becomes 6000 Hz.
        low = double(target->document->GetFrequencyLow()) * (rate * 0.5);
        high = double(target->document->GetFrequencyHigh()) * (rate * 0.5);
    }

    const size_t channels = size_t(target->channels);
    // One processor per channel, since each carries its own stream's state from one block to the
    // next.
    std::vector<boost::intrusive_ptr<hbe::spectral::SpecEdit>> editors;
    for (size_t c = 0; c < channels; ++c) {
        const boost::intrusive_ptr<hbe::spectral::SpecEdit> editor(new hbe::spectral::SpecEdit);
        editor->SetSampleRate(rate);
        editor->SetFreqRange(low, high);
        editor->SetNumSamples(target->length);
        editor->SetLogMode(logMode_);
        editors.push_back(editor);
    }
    // The processors are set up alike, so the first one's figures serve for all. This needs at
    // least one channel.
    const int64_t preRoll = editors.front()->GetPreProcess();
    const int64_t latency = editors.front()->GetLatency();
    // At least the pre-roll, because the same input buffers take the whole pre-roll in one read: a
    // pre-roll of 2048 gives chunks of 10000, one of 16384 gives 16384.
    const int64_t chunk = std::max(preRoll, kMinimumChunk);

    std::vector<std::vector<float>> input(channels, std::vector<float>(size_t(chunk)));
    std::vector<std::vector<float>> output(channels, std::vector<float>(size_t(chunk)));
    std::vector<float*> inputs;
    for (auto& buffer : input)
        inputs.push_back(buffer.data());

    // The band, length and log mode are set before this, and the pre-roll is fed after it, ahead
    // of the first Process call.
    for (const auto& editor : editors)
        editor->Initialize(0);
    // The frames reaching before the range read what lies there (silence before 0).
    if (preRoll > 0) {
        if (!target->sequence->GetAudioData(target->start - preRoll, preRoll, target->channels, inputs.data(), false))
            return false;
        for (size_t c = 0; c < channels; ++c)
            editors[c]->PreProcess(inputs[c], unsigned(preRoll));
    }

    // The output lags by the latency: the range and as many samples after it are fed, and the
    // head the lag leaves is skipped.
    dsptests::WriteBackSettings settings;
    settings.chunk = chunk;
    settings.skip = latency;
    settings.writeBeforePeaks = true;
    settings.insertion = dsptests::Insertion::kOverwrite;
    // With a range of 20000 and a latency of 1024, 21024 samples are fed and the first 1024 that
    // come out are dropped, leaving 20000 to write. The input and output buffers hold one chunk,
    // so count must not exceed settings.chunk.
    const bool done = dsptests::WriteBack(
        *target, settings,
        [&](int64_t position, int64_t count, std::vector<float*>& buffers) {
            if (!target->sequence->GetAudioData(position, count, target->channels, inputs.data(), false))
                return false;
            for (size_t c = 0; c < channels; ++c) {
                // One sample out for each one in is what makes the fixed skip line up, so a
                // different count fails the run.
                if (editors[c]->Process(inputs[c], output[c].data(), unsigned(count)) != int(count))
                    return false;
                // Hands over a pointer, not a copy; the next block overwrites the same buffer.
                buffers[c] = output[c].data();
            }
            return true;
        },
        target->length + latency);
    for (const auto& editor : editors)
        editor->Deinitialize();
    return done;
}

// True means the edit was asked for; its outcome is not reported here.
bool SpecEditTestObject::RunAsync()
{
    const boost::intrusive_ptr<app::WaveDocument> document =
        boost::dynamic_pointer_cast<app::WaveDocument>(app::DocumentManager::Get().GetActiveDocument());
    const boost::intrusive_ptr<app::WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    if (!asset || !asset->GetAudioSourceSequence(false))
        return false;
    // No band of the script's own (NaN counts as one) leaves the document's as it is.
    if (highHz_ != 0.0) {
        // Narrowed before the test, so a double beyond float's range, such as 1e39, is refused as
        // infinite.
        const float low = float(lowHz_), high = float(highHz_);
        // The document clamps the edges but would keep one that is no number.
        if (!std::isfinite(low) || !std::isfinite(high))
            return false;
        document->SetFrequencySelection(low, high, true);
    }
    // The log mode is put on the mask here, not in SetLogMode, so the order of SetShape and
    // SetLogMode does not matter.
    if (mask_) {
        mask_->SetLogMode(logMode_);
        mask_->SetStrength(1.0);
        mask_->SetFlags(0);
    }
    // Passed on even when null, so shape 0 does not leave an earlier run's mask in place. It has
    // to come before the edit starts.
    document->SetSpectralBitMask(mask_);
    document->SpecEdit(invert_, logMode_ != 0);
    return true;
}

} // namespace hsc::dom
