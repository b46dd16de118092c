/*
 * Gives the noise, speech and tone generating steps a stored length, kept in samples together with
 * the sample rate it was measured at. The pair is saved and loaded beside the settings of the base
 * component action. When a step runs, its LoadAdditionalSettings passes the filter and document to
 * GenerateStoredLength, which converts the length to the document's rate and sets it as the
 * filter's duration. A document with a selection does not use the stored length.
 */
#include "Batch/Actions/GeneratorActions.h"

#include <limits>

#include "Batch/Actions/BatchActionManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "zvcore/utility/FileTimeBound.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/proplist/PropList.h"

namespace app {

const zvcore::UTF16String GenerateNoiseAction::kID = u"GenerateNoise";
const zvcore::UTF16String GenerateSpeechAction::kID = u"GenerateSpeech";
const zvcore::UTF16String GenerateTonesAction::kID = u"GenerateTones";

namespace {

// The three registrations read the IDs defined above, so they must stay below them: initialization
// follows source order.
const BatchActionManager::Registration kNoise(GenerateNoiseAction::kID, &GenerateNoiseAction::Create);
const BatchActionManager::Registration kSpeech(GenerateSpeechAction::kID, &GenerateSpeechAction::Create);
const BatchActionManager::Registration kTones(GenerateTonesAction::kID, &GenerateTonesAction::Create);

// Loading fails when either key is absent, so renaming one makes lists saved under the old name
// unreadable.
const std::string kLengthKey = "SelectionLength";
const std::string kRateKey = "SampleRate";
// The generator parameter set to 0 before a stored length is generated.
constexpr int kNoiseParameter = 7;
constexpr int kSpeechParameter = 8;
constexpr int kTonesParameter = 25;

} // namespace

GeneratorAction::GeneratorAction(const zvcore::UTF16String& id) : AudioComponentAction(id) {}
GeneratorAction::~GeneratorAction() = default;

void GeneratorAction::GetLengthData(int64_t& length, int& sampleRate) const
{
    length = length_;
    sampleRate = sampleRate_;
}

// Stores the pair as given; GenerateStoredLength checks the ranges when the length is used.
void GeneratorAction::SetLengthData(int64_t length, int sampleRate)
{
    length_ = length;
    sampleRate_ = sampleRate;
}

bool GeneratorAction::LoadSettingsFromPropList(const zvcore::proplist::PropList& list)
{
    if (!AudioComponentAction::LoadSettingsFromPropList(list))
        return false;
    // Read into locals first, so the members change only when both values were found and a length
    // is never paired with another list's rate. The starting values, ten seconds at 44100, do not
    // reach the members, because a failed lookup returns.
    int64_t length = 441000;
    int32_t rate = 44100;
    if (!list.GetValue(kLengthKey, length) || !list.GetValue(kRateKey, rate))
        return false;
    length_ = length;
    sampleRate_ = rate;
    return true;
}

void GeneratorAction::SaveSettingsAsPropList(zvcore::proplist::PropList& list) const
{
    // The base writes first, so nothing it does to the list can drop the two keys added after it.
    AudioComponentAction::SaveSettingsAsPropList(list);
    list.SetValue(kLengthKey, length_);
    list.SetValue(kRateKey, int32_t(sampleRate_));
}

bool GeneratorAction::LoadSettingsFromPrefs() { return AudioComponentAction::LoadSettingsFromPrefs(); }
void GeneratorAction::SaveSettingsToPrefs() const { AudioComponentAction::SaveSettingsToPrefs(); }

bool GeneratorAction::LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>,
                                             boost::intrusive_ptr<WaveDocument>)
{
    return true;
}

// Returns true on every path: a stored length that cannot be used does not fail the step, it only
// leaves the filter's duration and parameter as they were.
bool GeneratorAction::GenerateStoredLength(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                           boost::intrusive_ptr<WaveDocument> document, int parameter) const
{
    if (!filter || !document || document->GetSelectionLength() != 0)
        return true;
    const int rate = document->GetAudioSampleRate();
    // Values from a favorites file: a length that is not positive, a rate of 0 or a length beyond
    // the farthest time a file gives, at either rate, keep the duration the base gave.
    if (length_ <= 0 || length_ > zvcore::utility::kFarthestFileTime || sampleRate_ <= 0 || rate <= 0)
        return true;
    // Multiplied before dividing to keep precision: 1000 samples at 44100 become 1088 at 48000,
    // while dividing first would give 0. The product is formed in 128 bits because length times
    // rate can exceed 64.
    const __int128 scaled = __int128(length_) * rate / sampleRate_;
    if (scaled > __int128(zvcore::utility::kFarthestFileTime))
        return true;
    // The value above serves only as the range check; this helper makes the one that is used. Both
    // rates are known to be positive here, so the casts do not change them.
    const int64_t samples = hbe::UpdateValueFromPossibleSampleRateChange(length_, uint32_t(sampleRate_), uint32_t(rate));
    filter->SetCurrentDuration(double(samples));
    filter->SetParameter(parameter, 0.0f);
    return true;
}

// In this file the three generators differ only in their ID and in the parameter number they pass
// on.
GenerateNoiseAction::GenerateNoiseAction() : GeneratorAction(kID) {}
GenerateNoiseAction::~GenerateNoiseAction() = default;
boost::intrusive_ptr<BatchAction> GenerateNoiseAction::Create() { return new GenerateNoiseAction(); }
bool GenerateNoiseAction::LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                                 boost::intrusive_ptr<WaveDocument> document)
{
    return GenerateStoredLength(filter, document, kNoiseParameter);
}

GenerateSpeechAction::GenerateSpeechAction() : GeneratorAction(kID) {}
GenerateSpeechAction::~GenerateSpeechAction() = default;
boost::intrusive_ptr<BatchAction> GenerateSpeechAction::Create() { return new GenerateSpeechAction(); }
bool GenerateSpeechAction::LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                                  boost::intrusive_ptr<WaveDocument> document)
{
    return GenerateStoredLength(filter, document, kSpeechParameter);
}

GenerateTonesAction::GenerateTonesAction() : GeneratorAction(kID) {}
GenerateTonesAction::~GenerateTonesAction() = default;
boost::intrusive_ptr<BatchAction> GenerateTonesAction::Create() { return new GenerateTonesAction(); }
bool GenerateTonesAction::LoadAdditionalSettings(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter,
                                                 boost::intrusive_ptr<WaveDocument> document)
{
    return GenerateStoredLength(filter, document, kTonesParameter);
}

} // namespace app
