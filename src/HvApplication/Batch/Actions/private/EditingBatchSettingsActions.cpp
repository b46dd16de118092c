// The editing steps that carry settings: fade, insert silence, mix paste, normalize and amplify.

#include <cmath>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/EditingBatchActions.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/PresetManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "zvcore/utility/FileTimeBound.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropList.h"

namespace app {

const zvcore::UTF16String FadeAction::kID = u"Fade";
const zvcore::UTF16String InsertSilenceAction::kID = u"InsertSilence";
const zvcore::UTF16String MixPasteAction::kID = u"MixPaste";
const zvcore::UTF16String NormalizeAction::kID = u"Normalize";
const zvcore::UTF16String SimpleAmplifyAction::kID = u"SimpleAmplify";

namespace {

using zvcore::proplist::PropList;

const BatchActionManager::Registration kFade(FadeAction::kID, &FadeAction::Create);
const BatchActionManager::Registration kInsertSilence(InsertSilenceAction::kID, &InsertSilenceAction::Create);
const BatchActionManager::Registration kMixPaste(MixPasteAction::kID, &MixPasteAction::Create);
const BatchActionManager::Registration kNormalize(NormalizeAction::kID, &NormalizeAction::Create);
const BatchActionManager::Registration kSimpleAmplify(SimpleAmplifyAction::kID, &SimpleAmplifyAction::Create);

constexpr auto kAppSettings = ApplicationSettings::ApplicationSettingsFile;
const zvcore::UTF16String kInsertSilenceSection = u"Root.Prefs.Effects.InsertSilence";
const zvcore::UTF16String kMixPasteSection = u"Root.Prefs.MixPasteDialog";
const zvcore::UTF16String kNormalizePresetID = u"NormalizePresetID";

template <typename T>
bool GetPref(const zvcore::UTF16String& section, const char16_t* key, T& value)
{
    return ApplicationSettings::Get().GetValue<T>(section, key, value, kAppSettings);
}

template <typename T>
void SetPref(const zvcore::UTF16String& section, const char16_t* key, const T& value)
{
    ApplicationSettings::Get().SetValue<T>(section, key, value, nullptr, kAppSettings);
}

} // namespace

// --- fade

FadeAction::FadeAction() : BatchAction(kID), fade_{0, 0, false, false, 0, 0.0f, false}
{
    SetDisplayString(GetLocString("$$$/app/batch/FadeAction=Fade Audio"));
}

boost::intrusive_ptr<BatchAction> FadeAction::Create() { return new FadeAction; }

bool FadeAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const auto sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return false;
    const int64_t start = document->GetSelectionLeft();
    const int64_t length = document->GetSelectionLength();
    if (length != 0) {
        hbe::FadeParams fade = fade_;
        fade.beginOffset = start;
        fade.endOffset = start + length;
        sequence->SetFadeParams(fade);
        document->ApplyAudioFade();
    }
    return true;
}

bool FadeAction::LoadSettingsFromPropList(const PropList& list)
{
    hbe::FadeParams read = fade_;
    if (!list.GetValue("StartTime", read.beginOffset) || !list.GetValue("EndTime", read.endOffset) ||
        !list.GetValue("IsFadeIn", read.fadeIn) || !list.GetValue("IsFadeLog", read.logarithmic) ||
        !list.GetValue("FadeShape", read.shape) || !list.GetValue("VerticalModifier", read.verticalModifier))
        return false;
    fade_ = read;
    return true;
}

void FadeAction::SaveSettingsAsPropList(PropList& list) const
{
    list.Clear();
    list.SetValue("StartTime", fade_.beginOffset);
    list.SetValue("EndTime", fade_.endOffset);
    list.SetValue("IsFadeIn", fade_.fadeIn);
    list.SetValue("IsFadeLog", fade_.logarithmic);
    list.SetValue("FadeShape", fade_.shape);
    list.SetValue("VerticalModifier", fade_.verticalModifier);
}

// --- insert silence

InsertSilenceAction::InsertSilenceAction() : BatchAction(kID)
{
    SetDisplayString(GetLocString("$$$/app/batch/InsertSilenceAction=Insert Silence"));
}

boost::intrusive_ptr<BatchAction> InsertSilenceAction::Create() { return new InsertSilenceAction; }

bool InsertSilenceAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    // The seconds come from a favorite or a preference: a count beyond the farthest time a file
    // gives is refused before the cast (which would not be defined past 64 bits).
    const double samples = double(document->GetAudioSampleRate()) * seconds_;
    if (!std::isfinite(samples) || std::fabs(samples) > double(zvcore::utility::kFarthestFileTime))
        return false;
    document->InsertSilence(int64_t(samples));
    return true;
}

bool InsertSilenceAction::LoadSettingsFromPropList(const PropList& list)
{
    return list.GetValue("SecondsOfSilence", seconds_);
}

void InsertSilenceAction::SaveSettingsAsPropList(PropList& list) const
{
    list.Clear();
    list.SetValue("SecondsOfSilence", seconds_);
}

bool InsertSilenceAction::LoadSettingsFromPrefs()
{
    if (!GetPref(kInsertSilenceSection, u"NumSeconds", seconds_))
        seconds_ = 10.0;
    return true;
}

void InsertSilenceAction::SaveSettingsToPrefs() const { SetPref(kInsertSilenceSection, u"NumSeconds", seconds_); }

// --- mix paste

MixPasteAction::MixPasteAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/MixPasteAction=Mix Paste")); }

boost::intrusive_ptr<BatchAction> MixPasteAction::Create() { return new MixPasteAction; }

bool MixPasteAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    return document->MixPaste(copiedVolume_, existingVolume_, invert_, pasteType_, crossfade_, crossfadeAmount_, source_,
                              loopPaste_ ? loopTimes_ : 1);
}

void MixPasteAction::GetSettings(double& copiedVolume, double& existingVolume, bool& invert, int32_t& pasteType,
                                 bool& crossfade, double& crossfadeAmount, zvcore::UTF16String& source, bool& loopPaste,
                                 int32_t& loopTimes) const
{
    copiedVolume = copiedVolume_;
    existingVolume = existingVolume_;
    invert = invert_;
    pasteType = pasteType_;
    crossfade = crossfade_;
    crossfadeAmount = crossfadeAmount_;
    source = source_;
    loopPaste = loopPaste_;
    loopTimes = loopTimes_;
}

void MixPasteAction::SetSettings(double copiedVolume, double existingVolume, bool invert, int32_t pasteType,
                                 bool crossfade, double crossfadeAmount, const zvcore::UTF16String& source,
                                 bool loopPaste, int32_t loopTimes)
{
    copiedVolume_ = copiedVolume;
    existingVolume_ = existingVolume;
    invert_ = invert;
    pasteType_ = pasteType;
    crossfade_ = crossfade;
    crossfadeAmount_ = crossfadeAmount;
    source_ = source;
    loopPaste_ = loopPaste;
    loopTimes_ = loopTimes;
}

bool MixPasteAction::LoadSettingsFromPropList(const PropList& list)
{
    return list.GetValue("CopiedAudioVolume", copiedVolume_) && list.GetValue("ExistingAudioVolume", existingVolume_) &&
           list.GetValue("Invert", invert_) && list.GetValue("PasteType", pasteType_) &&
           list.GetValue("Crossfade", crossfade_) && list.GetValue("CrossfadeAmmount", crossfadeAmount_) &&
           list.GetValue("Source", source_) && list.GetValue("LoopPaste", loopPaste_) &&
           list.GetValue("LoopTimes", loopTimes_);
}

void MixPasteAction::SaveSettingsAsPropList(PropList& list) const
{
    list.Clear();
    list.SetValue("CopiedAudioVolume", copiedVolume_);
    list.SetValue("ExistingAudioVolume", existingVolume_);
    list.SetValue("Invert", invert_);
    list.SetValue("PasteType", pasteType_);
    list.SetValue("Crossfade", crossfade_);
    list.SetValue("CrossfadeAmmount", crossfadeAmount_);
    list.SetValue("Source", source_);
    list.SetValue("LoopPaste", loopPaste_);
    list.SetValue("LoopTimes", loopTimes_);
}

bool MixPasteAction::LoadSettingsFromPrefs()
{
    return GetPref(kMixPasteSection, u"CopiedAudioVolume", copiedVolume_) &&
           GetPref(kMixPasteSection, u"ExistingAudioVolume", existingVolume_) &&
           GetPref(kMixPasteSection, u"Invert", invert_) && GetPref(kMixPasteSection, u"PasteType", pasteType_) &&
           GetPref(kMixPasteSection, u"Crossfade", crossfade_) &&
           GetPref(kMixPasteSection, u"CrossfadeLength", crossfadeAmount_) &&
           GetPref(kMixPasteSection, u"Source", source_) && GetPref(kMixPasteSection, u"LoopPaste", loopPaste_) &&
           GetPref(kMixPasteSection, u"LoopTimes", loopTimes_);
}

void MixPasteAction::SaveSettingsToPrefs() const
{
    SetPref(kMixPasteSection, u"CopiedAudioVolume", copiedVolume_);
    SetPref(kMixPasteSection, u"ExistingAudioVolume", existingVolume_);
    SetPref(kMixPasteSection, u"Invert", invert_);
    SetPref(kMixPasteSection, u"PasteType", pasteType_);
    SetPref(kMixPasteSection, u"Crossfade", crossfade_);
    SetPref(kMixPasteSection, u"CrossfadeLength", crossfadeAmount_);
    SetPref(kMixPasteSection, u"Source", source_);
    SetPref(kMixPasteSection, u"LoopPaste", loopPaste_);
    SetPref(kMixPasteSection, u"LoopTimes", loopTimes_);
}

// --- normalize

NormalizeAction::NormalizeAction() : BatchAction(kID) { SetDisplayString(GetLocString("$$$/app/batch/NormalizeAction=Normalize")); }

boost::intrusive_ptr<BatchAction> NormalizeAction::Create() { return new NormalizeAction; }

bool NormalizeAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    document->Normalize(doNormalize_, normalizeValue_, doDCAdjust_, dcAdjustValue_, linkChannels_);
    return true;
}

void NormalizeAction::GetSettings(bool& doNormalize, double& normalizeValue, bool& doDCAdjust, double& dcAdjustValue,
                                  bool& linkChannels, double& sixthValue, bool& seventhFlag) const
{
    doNormalize = doNormalize_;
    normalizeValue = normalizeValue_;
    doDCAdjust = doDCAdjust_;
    dcAdjustValue = dcAdjustValue_;
    linkChannels = linkChannels_;
    sixthValue = sixthValue_;
    seventhFlag = seventhFlag_;
}

void NormalizeAction::SetSettings(bool doNormalize, double normalizeValue, bool doDCAdjust, double dcAdjustValue,
                                  bool linkChannels, double sixthValue, bool seventhFlag)
{
    doNormalize_ = doNormalize;
    normalizeValue_ = normalizeValue;
    doDCAdjust_ = doDCAdjust;
    dcAdjustValue_ = dcAdjustValue;
    linkChannels_ = linkChannels;
    sixthValue_ = sixthValue;
    seventhFlag_ = seventhFlag;
}

bool NormalizeAction::LoadSettingsFromPropList(const PropList& list)
{
    const bool read = list.GetValue("DoNormalize", doNormalize_) && list.GetValue("NormalizeValue", normalizeValue_) &&
                      list.GetValue("DoDCAdjust", doDCAdjust_) && list.GetValue("DCAdjustValue", dcAdjustValue_) &&
                      list.GetValue("LinkChannels", linkChannels_);
    // The two values the list does not carry go back to their defaults either way.
    sixthValue_ = 0.0;
    seventhFlag_ = true;
    return read;
}

void NormalizeAction::SaveSettingsAsPropList(PropList& list) const
{
    list.Clear();
    list.SetValue("DoNormalize", doNormalize_);
    list.SetValue("NormalizeValue", normalizeValue_);
    list.SetValue("DoDCAdjust", doDCAdjust_);
    list.SetValue("DCAdjustValue", dcAdjustValue_);
    list.SetValue("LinkChannels", linkChannels_);
}

bool NormalizeAction::LoadSettingsFromPrefs()
{
    const auto preset = PresetManager::Get().GetLastSettingsForID(kNormalizePresetID);
    if (!preset || preset->IsEmpty() || preset->GetVersion() != 1.0f || preset->GetPresetType() != 0)
        return false;
    const std::vector<float> p = preset->GetParameters();
    if (p.size() != 7)
        return false;
    doNormalize_ = p[0] > 0.5f;
    normalizeValue_ = p[1];
    sixthValue_ = p[2];
    seventhFlag_ = p[3] > 0.5f;
    linkChannels_ = p[4] > 0.5f;
    doDCAdjust_ = p[5] > 0.5f;
    dcAdjustValue_ = p[6];
    return true;
}

void NormalizeAction::SaveSettingsToPrefs() const
{
    PresetManager& presets = PresetManager::Get();
    const auto preset = presets.GetLastSettingsForID(kNormalizePresetID);
    if (!preset)
        return;
    preset->Clear();
    const auto flag = [](bool on) { return on ? 1.0f : 0.0f; };
    preset->SetParameters({flag(doNormalize_), float(normalizeValue_), float(sixthValue_), flag(seventhFlag_),
                           flag(linkChannels_), flag(doDCAdjust_), float(dcAdjustValue_)});
    preset->SetVersion(1.0f);
    preset->SetPresetType(0);
    presets.SetLastPresetNameForID(kNormalizePresetID, PresetManager::GetCustomPresetName());
}

// --- amplify

SimpleAmplifyAction::SimpleAmplifyAction() : BatchAction(kID)
{
    SetDisplayString(GetLocString("$$$/app/batch/SimpleAmplifyAction=Amplify"));
}

boost::intrusive_ptr<BatchAction> SimpleAmplifyAction::Create() { return new SimpleAmplifyAction; }

bool SimpleAmplifyAction::ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document)
{
    if (!document)
        return false;
    if (gain_ != 0.0) {
        document->SetLiveGain(gain_);
        document->ApplyGain();
    }
    return true;
}

bool SimpleAmplifyAction::LoadSettingsFromPropList(const PropList& list) { return list.GetValue("GainAmmount", gain_); }

void SimpleAmplifyAction::SaveSettingsAsPropList(PropList& list) const
{
    list.Clear();
    list.SetValue("GainAmmount", gain_);
}

} // namespace app
