// Conformed copies: audio of another rate or channel count gets a copy in the session's format,
// converted by a job of the copy's own asset; the clips follow once it has ended. Beside it, the
// check whether the selected clips can be merged.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <memory>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/MultitrackSequence.h"
#include "zvaudiodsp/Resampler.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

/// The conversion to `format` with the user's resampling settings.
hbe::ConvertSampleTypeParameters ConversionTo(const hbe::AudioFormat& format)
{
    // Both variables hold usable values before the reads, so a GetValue that leaves its argument
    // alone still yields a complete set of parameters.
    double quality = 50.0;
    bool prePostFilter = true;
    ApplicationSettings& settings = ApplicationSettings::Get();
    const ApplicationSettings::SettingsFileSpecifier file = ApplicationSettings::ApplicationSettingsFile;
    settings.GetValue(kSection_RootPrefsData, kPref_Data_ResampleQuality, quality, file);
    settings.GetValue(kSection_RootPrefsData, kPref_Data_ResamplePrePostFilter, prePostFilter, file);
    hbe::ConvertSampleTypeParameters parameters;
    parameters.targetSampleRate = format.GetSampleRate();
    parameters.targetBitDepth = format.GetBitDepth();
    parameters.targetChannelLayout = format.GetChannelLayout();
    parameters.quality = quality;
    parameters.prePostFilter = prePostFilter;
    // Dithering is fixed off for these copies; only the quality and the filter follow the user's
    // settings.
    parameters.dither = false;
    return parameters;
}

/// The new document of `source`'s audio in `format` in the folder (made when missing); null when
/// the folder cannot be made or no document comes back.
boost::intrusive_ptr<WaveDocument> NewCopyIn(const zvcore::UTF16String& folderPath,
                                             const boost::intrusive_ptr<WaveDocument>& source,
                                             const hbe::AudioFormat& format, const zvcore::UTF16String& name,
                                             bool addToManager, bool disableCrashRecovery)
{
    // The copy's asset copies the source's sequence (sharing its blocks): the conversion leaves the
    // source alone.
    const boost::intrusive_ptr<Document> made = SessionServices::CreateNewWaveDocumentFromWaveDocument(
        folderPath, source, format, name, addToManager, disableCrashRecovery);
    // The cast gives null both when nothing was made and when the document is of another kind, so
    // callers need a single test.
    return boost::intrusive_ptr<WaveDocument>(dynamic_cast<WaveDocument*>(made.get()));
}

} // namespace

// Null covers several outcomes: no audio, no copy needed, a rate that cannot be converted, no
// usable folder, or a failed creation. A caller that must tell them apart has to check the rates
// itself, as the overload taking a time does. `force` skips only the test for a matching format;
// the rate and folder checks still apply.
MultitrackDocument::WaveDocumentPtr
MultitrackDocument::CreateConformedDocument(const WaveDocumentPtr& source, const zvcore::UTF16String& folder,
                                            const hbe::AudioFormat& format, const zvcore::UTF16String& name,
                                            bool addToManager, bool startConversion, bool force,
                                            bool disableCrashRecovery)
{
    const boost::intrusive_ptr<WaveAsset> asset = source ? source->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    hbe::AudioFormat current;
    asset->GetAudioFormat(current);
    // Bit depth is not compared: 48000 Hz stereo at 16 bits asked for as 48000 Hz stereo at 32
    // bits returns null unless forced.
    if (!force && current.GetChannelCount() == format.GetChannelCount() &&
        current.GetSampleRate() == format.GetSampleRate())
        return nullptr;
    // Refused before a copy is made: the conversion would fail, or take gigabytes first.
    if (current.GetSampleRate() != format.GetSampleRate() &&
        !dsp::IsResamplingServed(current.GetSampleRate(), format.GetSampleRate()))
        return nullptr;
    if (folder.empty())
        return nullptr;
    // A folder that cannot be checked or made becomes a null result, so directory errors do not
    // leave this method as exceptions.
    try {
        const zvcore::filesupport::Dir dir(folder);
        if (!dir.Exists())
            dir.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        return nullptr;
    }
    const WaveDocumentPtr copy = NewCopyIn(folder, source, format, name, addToManager, disableCrashRecovery);
    // With `startConversion` false the copy comes back with its audio unconverted, and starting
    // the conversion is left to the caller.
    if (copy && startConversion)
        copy->ConvertSampleType(ConversionTo(format));
    return copy;
}

// An empty text means that the rate is no obstacle, not that a copy is needed: equal rates give it
// too. CreateConformedDocument relies on this to tell a refused rate from a copy that failed for
// another reason.
zvcore::UTF16String MultitrackDocument::WhyRateCannotConform(int64_t fileRate) const
{
    const int64_t rate = GetAudioSampleRate();
    // Audio of no rate has nothing to convert.
    if (fileRate <= 0 || rate <= 0 || fileRate == rate || dsp::IsResamplingServed(fileRate, rate))
        return {};
    zvcore::UTF16String text = GetLocString("$$$/app/MultitrackDocument/RateCannotConform=Audio at ^0 Hz cannot be "
                                            "converted to the session's ^1 Hz: the rates lie more than ^2 times apart.");
    const int64_t values[] = {fileRate, rate, dsp::kMaxResamplingRatio};
    // Each mark is built from its index: i = 1 gives "^1", whose two characters are replaced by
    // the session's rate. Since marks are searched for by their text, a translation may reorder
    // them or leave one out, but only the first occurrence of each is filled in. The inserted
    // numbers contain no caret, so they cannot be taken for a later mark.
    for (size_t i = 0; i < 3; ++i) {
        const zvcore::UTF16String mark = {u'^', char16_t(u'0' + i)};
        if (const size_t at = text.find(mark); at != zvcore::UTF16String::npos)
            text.replace(at, 2, zvcore::UTF8to16(std::to_string(values[i])));
    }
    return text;
}

// Only the rate is changed to the session's, so the channel counts always match and the rate alone
// decides whether a copy is made. In a 48000 Hz session, 44100 Hz mono gets a 48000 Hz mono copy,
// while 48000 Hz mono returns null and records no failure.
MultitrackDocument::WaveDocumentPtr MultitrackDocument::CreateConformedDocument(const WaveDocumentPtr& source,
                                                                                int64_t time)
{
    const boost::intrusive_ptr<WaveAsset> asset = source ? source->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    // Kept before the next line overwrites it: the failure test below needs the file's own rate.
    const int32_t fileRate = format.GetSampleRate();
    format.SetSampleRate(GetAudioSampleRate());
    const WaveDocumentPtr copy =
        CreateConformedDocument(source, mConformedFilesDir.FullPath(), format, {}, true, true, false, false);
    if (!copy) {
        // None was needed, or a rate it cannot convert (told before the insert); else it failed.
        if (fileRate != format.GetSampleRate() && WhyRateCannotConform(fileRate).empty())
            mConformFailures.push_back(u"no copy of \"" + asset->GetDisplayName(false) +
                                       u"\" in the session's format could be made in \"" +
                                       mConformedFilesDir.FullPath() + u"\": its clips stay offline");
        return nullptr;
    }
    ConnectToDocument(copy);
    // The end reaches the session through its lifetime token: once it is closed, nothing.
    const auto success = std::make_shared<bool>(false);
    // The slot holds the copy by plain address because the copy's own signal stores the slot, and
    // an owning pointer there would keep the copy alive through itself. The keys of the two maps
    // filled below hold it until OnConformFinished erases them. The outcome travels in the shared
    // flag, since this kind of completion carries only an operation.
    const AsyncCompletion reach = GuardedByDocument([this, watched = copy.get(), success](AsyncOperationPtr) {
        OnConformFinished(WaveDocumentPtr(watched), *success);
    });
    mConformConnections[copy] = copy->GetConformFinishedSignal().connect(
        [reach, success](WaveDocumentPtr, bool finished) {
            *success = finished;
            reach(nullptr);
        });
    // This entry marks the copy as pending. OnAudioSourceSequenceClipAdded looks here to keep the
    // clips silent, and OnConformFinished assigns clips only to a copy listed here, so it must
    // exist before any clip is associated.
    mPendingConformClips[copy] = time;
    return copy;
}

std::vector<zvcore::UTF16String> MultitrackDocument::TakeConformFailures()
{
    std::vector<zvcore::UTF16String> failures;
    // The swap empties the member, so each message is handed out once.
    failures.swap(mConformFailures);
    return failures;
}

// Unlike CreateConformedDocument, this makes a copy even when the formats match, starts no
// conversion and does not register the copy as pending.
MultitrackDocument::WaveDocumentPtr
MultitrackDocument::CreateConformedDocumentForSelection(const WaveDocumentPtr& source, const zvcore::UTF16String& folder,
                                                        const hbe::AudioFormat& format, const zvcore::UTF16String& name,
                                                        bool addToManager, bool disableCrashRecovery)
{
    if (!source || folder.empty())
        return nullptr;
    const zvcore::filesupport::Dir dir(folder);
    if (!dir.Exists())
        dir.Create();
    return NewCopyIn(folder, source, format, name, addToManager, disableCrashRecovery);
}

// Relinks the clip by passing it through the removed and added handlers, as if it were new.
void MultitrackDocument::AssociateConformingDocumentToClip(const WaveDocumentPtr& conformed, const ClipPtr& clip)
{
    const boost::intrusive_ptr<WaveAsset> asset = conformed ? conformed->GetWaveAsset() : nullptr;
    if (!asset || !clip)
        return;
    // Must come before the added handler runs: that handler first looks for a pending copy by this
    // identifier, and would otherwise look for the document of the clip's old audio.
    if (const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset->GetAudioSourceSequence(false))
        clip->SetOfflineContentID(sequence->GetID());
    clip->SetName(asset->GetDisplayName(false));
    OnClipRemoved(clip);
    // The handler ignores its track argument, so null is enough.
    if (auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get()))
        OnAudioSourceSequenceClipAdded(boost::intrusive_ptr<hbe::AudioSourceSequenceClip>(audio), nullptr);
}

// The checks run in a fixed order and the first that fails gives the code, so a selection with
// several obstacles reports just one.
MultitrackDocument::MergeClipReturnCode MultitrackDocument::CanMergeClips() const
{
    const ClipList selected = mClipSelectionManager->GetSelection();
    if (selected.size() < 2)
        return kMergeClip_TooFewClips;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return kMergeClip_NotSameTrack;
    const TrackPtr track = sequence->TrackForClip(selected.front());
    for (const ClipPtr& clip : selected)
        if (sequence->TrackForClip(clip) != track)
            return kMergeClip_NotSameTrack;
    // Only audio clips merge, and only those playing the same number of channels.
    const auto* first = dynamic_cast<const hbe::AudioSourceSequenceClip*>(selected.front().get());
    for (const ClipPtr& clip : selected) {
        const auto* audio = dynamic_cast<const hbe::AudioSourceSequenceClip*>(clip.get());
        if (!first || !audio || audio->GetAudioFormat().GetChannelCount() != first->GetAudioFormat().GetChannelCount())
            return kMergeClip_DifferentAudio;
    }
    const auto* clipTrack = dynamic_cast<const hbe::AudioClipTrack*>(track.get());
    if (!clipTrack)
        return kMergeClip_Mergeable;
    const auto isSelected = [&selected](const ClipPtr& clip) {
        return std::find(selected.begin(), selected.end(), clip) != selected.end();
    };
    // The span runs from the earliest start to the latest end, whatever the selection order: clips
    // at 0-100 and 300-400 span 0-400.
    int64_t spanStart = selected.front()->GetStartTime(), spanEnd = selected.front()->GetEndTime();
    for (const ClipPtr& clip : selected) {
        spanStart = std::min(spanStart, clip->GetStartTime());
        spanEnd = std::max(spanEnd, clip->GetEndTime());
    }
    // Only unselected clips can block here; selected clips may overlap each other. The range is
    // passed as start and length, so a clip at 300-400 is tested as 300 and 100.
    for (auto other = clipTrack->ClipBegin(); other != clipTrack->ClipEnd(); ++other) {
        if (isSelected(*other))
            continue;
        for (const ClipPtr& clip : selected)
            if ((*other)->IsOverlappingRange(clip->GetStartTime(), clip->GetEndTime() - clip->GetStartTime()))
                return kMergeClip_Overlapping;
    }
    // Catches a clip lying in a gap, which overlaps no selected clip: with 0-100 and 300-400
    // selected, one at 150-250 passes the loop above but lies strictly inside 0-400. One at
    // 450-500 is outside and does not matter.
    for (auto other = clipTrack->ClipBegin(); other != clipTrack->ClipEnd(); ++other)
        if (!isSelected(*other) && spanStart < (*other)->GetStartTime() && (*other)->GetEndTime() < spanEnd)
            return kMergeClip_ClipBetween;
    return kMergeClip_Mergeable;
}

} // namespace app
