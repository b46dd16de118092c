/*
 * Lets the noise reduction and dynamic noise removal steps carry a noise print along with their
 * component settings. The print is held as bytes in noiseProfile_ and as encoded text in a
 * property list. Both classes share the same four templates, and a Kind struct supplies what
 * differs. When a step runs, the print goes to that step's own effect and is checked against the
 * document; when settings are saved to the preferences, it goes to the shared engine instead.
 */
#include "Batch/Actions/NoiseReductionActions.h"

#include <string>

#include "Batch/Actions/BatchActionManager.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "hvc/components/Denoise.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/utility/BinaryText.h"

namespace app {

const zvcore::UTF16String NoiseReductionAction::kID = u"NoiseReduction";
const zvcore::UTF16String DynamicNoiseRemovalAction::kID = u"DynamicNoiseRemoval";

namespace {

using zvcore::proplist::PropList;
using zvaudiofilterhost::AudioFilter;

// Both registrations depend on the IDs defined above them and must stay below, as initialization
// follows source order.
const BatchActionManager::Registration kNoiseReduction(NoiseReductionAction::kID, &NoiseReductionAction::Create);
const BatchActionManager::Registration kDynamicNoiseRemoval(DynamicNoiseRemovalAction::kID,
                                                            &DynamicNoiseRemovalAction::Create);

// What tells the two steps apart: the effect, its engine and the shared one, the key and the message.
struct NoiseReductionKind {
    using Filter = hvc::components::Denoise;
    using Engine = hvc::components::denoise::CDenoise;
    static constexpr const char* kKey = "NoiseProfile";
    static constexpr const char* kMessage =
        "$$$/app/NoiseReductionAction/IncompatibleNoiseProfile=The Noise Print is incompatible with this file";
    // Can give null; HandPrintToEffect treats that as a print that does not fit.
    static Engine* EngineOf(const Filter& filter) { return filter.GetDenoise(); }
    static Engine& Shared() { return hvc::components::denoise::GetInstance(); }
    static void Attach(Filter& filter, Engine& engine) { filter.SetDenoise(&engine); }
};

// Must offer the same member names as NoiseReductionKind, since the templates reach both through
// them. Its own key keeps a print saved by one step from being read by the other.
struct DynamicNoiseRemovalKind {
    using Filter = hvc::components::DynamicNoiseRemoval;
    using Engine = hvc::components::DynamicNoiseRemovalCore;
    static constexpr const char* kKey = "DynamicNoiseProfile";
    static constexpr const char* kMessage =
        "$$$/app/DynamicNoiseRemovalAction/IncompatibleNoiseProfile=The Noise Print is incompatible with this file";
    static Engine* EngineOf(const Filter& filter) { return filter.GetDynamicNoiseRemoval(); }
    static Engine& Shared() { return hvc::components::DynamicNoiseRemovalCore::GetInstance(); }
    static void Attach(Filter& filter, Engine& engine) { filter.SetDynamicNoiseRemoval(&engine); }
};

// A list with no print, or an empty one, still loads and leaves `print` untouched; only text that
// cannot be decoded makes the load fail.
template <typename Kind>
bool LoadPrint(const PropList& list, std::vector<unsigned char>& print)
{
    std::string text;
    if (!list.GetValue(Kind::kKey, text) || text.empty())
        return true;
    return zvcore::utility::DecodeBinaryDataFromUTF8String(text, print);
}

// An empty print writes no key, which LoadPrint accepts as a step without a print.
template <typename Kind>
void SavePrint(const std::vector<unsigned char>& print, PropList& list)
{
    std::string text;
    if (!print.empty() && zvcore::utility::EncodeBinaryDataToUTF8String(print.data(), print.size(), text))
        list.SetValue(Kind::kKey, text);
}

// Gives the print to the effect and tells whether the step may go on. `fits` turns false at the
// first condition that fails, so a wrong filter type, a refused print and a mismatched format all
// end in the same alert. The document must not be null, as it is used without a check.
template <typename Kind>
bool HandPrintToEffect(const std::vector<unsigned char>& print, const boost::intrusive_ptr<AudioFilter>& filter,
                       const boost::intrusive_ptr<WaveDocument>& document)
{
    auto* effect = dynamic_cast<typename Kind::Filter*>(filter.get());
    bool fits = effect != nullptr;
    // A step without a print goes on without any comparison, but only once the filter has proved
    // to be of the right type.
    if (fits && print.empty())
        return true;
    if (fits)
        fits = effect->SetProfileSettings(print.data(), print.size());
    if (fits) {
        // Compared after the print was handed over, so the engine is asked with the print in it.
        // If it reports 44100 and two channels, a document at 48000 is refused.
        const typename Kind::Engine* engine = Kind::EngineOf(*effect);
        fits = engine && engine->GetSampleRate() == document->GetAudioSampleRate() &&
               engine->GetChannelCount() == document->GetChannelCount();
    }
    if (fits)
        return true;
    // Said even while the document is busy: the step stops here and the file is left as it is.
    document->CreateAlert(GetLocString(Kind::kMessage), Document::kAlertType_Error, false);
    return false;
}

// Builds an effect only to bring this step's settings and print to the shared engine. `made` owns
// that effect and must live to the end, as `effect` is a plain pointer into it.
template <typename Kind>
void HandPrintToSharedEngine(const AudioComponentAction& action, const std::vector<unsigned char>& print)
{
    const boost::intrusive_ptr<AudioFilter> made =
        zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(action.GetComponentID());
    auto* effect = dynamic_cast<typename Kind::Filter*>(made.get());
    if (!effect)
        return;
    // Declared outside the call because PresetData is a view over this list and not a list of its
    // own.
    PropList settings;
    action.GetComponentSettings(settings);
    effect->LoadSettings(zvaudiofilterhost::PresetData(settings));
    typename Kind::Engine& shared = Kind::Shared();
    Kind::Attach(*effect, shared);
    // Comes before the print is tried, because a refused print is answered with Restore below. It
    // also runs when there is no print.
    shared.Save();
    if (print.empty())
        return;
    // The file name is cleared only once the print was accepted; a refused one leaves that name
    // alone.
    if (shared.SetProfileSettings(print.data(), print.size())) {
        shared.CleanUp();
        shared.SetFileName(""); // the print names no file any more
    } else {
        shared.Restore();
    }
}

} // namespace

// ---- noise reduction ---------------------------------------------------------------------------

NoiseReductionAction::NoiseReductionAction() : AudioComponentAction(kID) {}
NoiseReductionAction::~NoiseReductionAction() = default;

boost::intrusive_ptr<BatchAction> NoiseReductionAction::Create() { return new NoiseReductionAction(); }

void NoiseReductionAction::SetNoiseProfileData(const unsigned char* data, size_t size)
{
    // With null data the size is ignored and the range is empty, so the call clears the print.
    noiseProfile_.assign(data, data + (data ? size : 0));
}

bool NoiseReductionAction::LoadSettingsFromPropList(const PropList& list)
{
    // The print is read only after the component settings loaded; if they fail, noiseProfile_
    // keeps its bytes.
    return AudioComponentAction::LoadSettingsFromPropList(list) && LoadPrint<NoiseReductionKind>(list, noiseProfile_);
}

void NoiseReductionAction::SaveSettingsAsPropList(PropList& list) const
{
    AudioComponentAction::SaveSettingsAsPropList(list);
    SavePrint<NoiseReductionKind>(noiseProfile_, list);
}

bool NoiseReductionAction::LoadSettingsFromPrefs() { return AudioComponentAction::LoadSettingsFromPrefs(); }

void NoiseReductionAction::SaveSettingsToPrefs() const
{
    AudioComponentAction::SaveSettingsToPrefs();
    // Passes the action itself, since the template asks it for the component ID and the settings.
    HandPrintToSharedEngine<NoiseReductionKind>(*this, noiseProfile_);
}

bool NoiseReductionAction::LoadAdditionalSettings(boost::intrusive_ptr<AudioFilter> filter,
                                                  boost::intrusive_ptr<WaveDocument> document)
{
    // False means that the alert has been shown, so a caller need not report the misfit again.
    return HandPrintToEffect<NoiseReductionKind>(noiseProfile_, filter, document);
}

// ---- dynamic noise removal ---------------------------------------------------------------------

DynamicNoiseRemovalAction::DynamicNoiseRemovalAction() : AudioComponentAction(kID) {}
DynamicNoiseRemovalAction::~DynamicNoiseRemovalAction() = default;

boost::intrusive_ptr<BatchAction> DynamicNoiseRemovalAction::Create() { return new DynamicNoiseRemovalAction(); }

void DynamicNoiseRemovalAction::SetNoiseProfileData(const unsigned char* data, size_t size)
{
    // Replaces the whole earlier print; null data counts as an empty one, whatever the size says.
    noiseProfile_.assign(data, data + (data ? size : 0));
}

bool DynamicNoiseRemovalAction::LoadSettingsFromPropList(const PropList& list)
{
    return AudioComponentAction::LoadSettingsFromPropList(list) &&
           LoadPrint<DynamicNoiseRemovalKind>(list, noiseProfile_);
}

void DynamicNoiseRemovalAction::SaveSettingsAsPropList(PropList& list) const
{
    // The base goes first, so the print's key is added to a list the base has finished with.
    AudioComponentAction::SaveSettingsAsPropList(list);
    SavePrint<DynamicNoiseRemovalKind>(noiseProfile_, list);
}

bool DynamicNoiseRemovalAction::LoadSettingsFromPrefs() { return AudioComponentAction::LoadSettingsFromPrefs(); }

void DynamicNoiseRemovalAction::SaveSettingsToPrefs() const
{
    AudioComponentAction::SaveSettingsToPrefs();
    // Reaches the shared DynamicNoiseRemovalCore, so the engine shared by noise reduction is not
    // involved.
    HandPrintToSharedEngine<DynamicNoiseRemovalKind>(*this, noiseProfile_);
}

bool DynamicNoiseRemovalAction::LoadAdditionalSettings(boost::intrusive_ptr<AudioFilter> filter,
                                                       boost::intrusive_ptr<WaveDocument> document)
{
    // An empty print passes for a document of any rate or channel count, provided the filter is a
    // DynamicNoiseRemoval.
    return HandPrintToEffect<DynamicNoiseRemovalKind>(noiseProfile_, filter, document);
}

} // namespace app
