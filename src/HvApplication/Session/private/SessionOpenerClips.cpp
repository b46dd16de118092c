// The opener's builder of audio clips: a clip on the media opened for its file, or an offline one
// standing for the missing file, with its placement, stretch, fades, channels, properties,
// components, rack and edit parameters.

#include "Session/SessionOpener.h"

#include <algorithm>

#include "Constants/TypeIdentifiers.h"
#include "Document/VideoDocument.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Wave/WaveDocument.h"
#include "Asset/WaveAsset.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "hsdk/IString.h"
#include "zvaudiodsp/Fade.h"

namespace app::session {

namespace {

using zvcore::UTF16String;
using ClipQuery = hsdk::InterfacePtr<hses::IQueryAudioClip>;
using ComponentQuery = hsdk::InterfacePtr<hses::IQueryAudioComponent>;

// Wraps the string in an interface pointer for the length of the call and builds the text from its
// characters and explicit length. A null string gives an empty text, so callers can pass a
// getter's result straight in.
UTF16String Take(hsdk::IString* string)
{
    const hsdk::InterfacePtr<hsdk::IString> held(string);
    return held ? UTF16String(held->GetString(), held->GetLength()) : UTF16String();
}

// Mode, type and quality pass through only as 1 or 2; other values fall back to off, polyphonic
// and high. A record with mode 7, for example, comes out as MODE_OFF, and AddAudioClipToSequence
// then leaves the clip's stretch alone.
hbe::StretchParameters StretchOf(hses::IQueryStretch& query)
{
    hbe::StretchParameters stretch;
    stretch.stretchRatio = query.GetRatio();
    const uint32_t mode = query.GetMode();
    stretch.stretchMode = mode == 1 || mode == 2 ? mode : hbe::StretchParameters::MODE_OFF;
    const uint32_t type = query.GetType();
    stretch.stretchType = type == 1 || type == 2 ? type : hbe::StretchParameters::TYPE_POLYPHONIC;
    // Varispeed ties pitch to speed, so its pitch is computed from the ratio and the record's own
    // pitch value is not read. The test uses the type already checked above, so this must stay
    // after it.
    stretch.pitchAdjustment = stretch.stretchType == hbe::StretchParameters::TYPE_VARISPEED
                                  ? hbe::StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(stretch.stretchRatio)
                                  : query.GetPitchAdjustment();
    const uint32_t quality = query.GetQuality();
    stretch.stretchQuality = quality == 1 || quality == 2 ? quality : hbe::StretchParameters::QUALITY_HIGH;
    stretch.transientSensitivity = query.GetTransientSensitivity();
    stretch.adaptiveWindowSize = query.GetWindowSize();
    stretch.preserveFormants = query.GetPreserveFormants();
    return stretch;
}

// The direction comes from the caller, because the fade record is read the same way for both ends
// of a clip. The vertical modifier is not read from the record but derived from the shape, with
// the formula that fits the curve.
hbe::FadeParams FadeOf(hses::IQueryFade& query, bool fadeIn)
{
    hbe::FadeParams fade;
    fade.beginOffset = query.GetStartTime();
    fade.endOffset = query.GetEndTime();
    fade.fadeIn = fadeIn;
    // Curve type 1 is the cosine curve.
    fade.logarithmic = query.GetCurveType() != 1;
    // The shape and the logarithmic flag must both be set before the modifier below, which is
    // computed from them.
    fade.shape = query.GetShape();
    fade.verticalModifier = fade.logarithmic ? dsp::GetLogVerticalModifier(float(fade.shape))
                                             : dsp::GetCosineVerticalModifier(float(fade.shape));
    // The session's flag is set for an asymmetric link.
    fade.symmetricLink = query.GetSecondCurveFlag() == 0;
    return fade;
}

} // namespace

// The clip is built and given its timing, stretch, properties, fades, volume and mute while it is
// still outside the sequence. Output identity, selection, offline registration, rack and edit
// parameters follow only once the sequence has accepted it.
void SessionOpener::AddAudioClipToSequence(const SessionQuery& session, const ClipQuery& query,
                                           const boost::intrusive_ptr<hbe::AudioClipTrack>& track,
                                           const boost::intrusive_ptr<MultitrackDocument>& document,
                                           hbe::ExtendedErrorInfo& warnings)
{
    // Counted before the checks, so a null record or one that is skipped still counts.
    ++mClipCount;
    if (!query || !track || !mSequence)
        return;
    const uint32_t fileID = query->GetFileID();
    UTF16String name = Take(query->GetName());
    // This tests for a file path, not for an opened document: a file with a path but no document
    // is not listed here, yet its clip is still made offline below. The name is the record's own,
    // possibly empty, and is taken before any fallback.
    if (mFilePathsByID.count(fileID) == 0)
        mClipsWithoutAsset.push_back(name);

    // The media: a waveform document, or the audio linked to a video document.
    boost::intrusive_ptr<WaveDocument> wave;
    // An entry holding a null document is treated like no entry. A document of another type also
    // leaves wave null, and both lead to an offline clip.
    if (const auto found = mDocumentsByFileID.find(fileID); found != mDocumentsByFileID.end() && found->second) {
        const DocumentPtr& source = found->second;
        if (source->GetType() == kWaveDocumentID)
            wave = boost::dynamic_pointer_cast<WaveDocument>(source);
        else if (source->GetType() == kVideoDocumentID)
            wave = DocumentUtils::GetLinkedAudioForVideoDoc(boost::dynamic_pointer_cast<VideoDocument>(source), true);
    }

    const int64_t start = query->GetStartTime();
    const int64_t duration = query->GetDuration();
    const int64_t inPoint = query->GetContentInPoint();

    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip;
    bool madeOffline = false;
    // There are three outcomes. Without a wave document the clip is offline, in the track's format
    // and with no source. With an asset it plays the asset's source. With a wave document that has
    // no asset, clip stays null and the whole block below is skipped without a warning.
    if (!wave) {
        clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + duration, inPoint, track->GetAudioFormat(), nullptr);
        madeOffline = true;
    } else if (const boost::intrusive_ptr<WaveAsset> asset = wave->GetWaveAsset()) {
        // The asset can lack a source sequence. The clip then takes the track's format and is
        // handled as offline too.
        const boost::intrusive_ptr<hbe::AudioSourceSequence> source = asset->GetAudioSourceSequence(false);
        hbe::AudioFormat format = source ? source->GetAudioFormat() : track->GetAudioFormat();
        const int rate = document ? document->GetAudioSampleRate() : mSequence->GetSampleRate();
        // Only the sample rate is overridden; the rest of the source's format is kept. A 44100 Hz
        // source in a 48000 Hz document gives a clip format of 48000 Hz with the source's
        // channels.
        if (format.GetSampleRate() != rate)
            format.SetSampleRate(rate);
        clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + duration, inPoint, format, source);
        madeOffline = !source;
        // The record's name wins. An offline clip that is still unnamed gets its title from
        // RegisterOfflineClipFile further down.
        if (name.empty())
            name = asset->GetDisplayName(false);
    }

    if (clip) {
        clip->SetLockedInTime(query->IsLockedInTime());

        if (const hsdk::InterfacePtr<hses::IQueryStretch> stretchQuery(query->GetStretch()); stretchQuery) {
            const hbe::StretchParameters stretch = StretchOf(*stretchQuery);
            // With stretching off the clip's own settings stay.
            if (stretch.stretchMode != hbe::StretchParameters::MODE_OFF) {
                clip->SetStretchParameters(stretch);
                // At a ratio of exactly 1.0 there is no stretch to render, so the source sequence
                // is not marked dirty.
                if (stretch.stretchMode == hbe::StretchParameters::MODE_RENDERED && stretch.stretchRatio != 1.0)
                    clip->SetActiveAudioSourceSequenceDirty(true);
            }
        }

        if (const hsdk::InterfacePtr<hses::IQueryClipProperties> properties(query->GetClipProperties());
            properties && !properties->IsEmpty()) {
            // The text is held as UTF-16 and parsed as UTF-8. A parse failure adds a warning
            // quoting the text, and the import of the clip goes on.
            const UTF16String json = Take(properties->GetPropertiesText());
            if (!clip->GetPropertyList()->SetPropertiesFromJson(zvcore::UTF16to8(json)))
                warnings.AddWarning(
                    zvcore::utility::ReplaceInString(
                        GetLocString("$$$/app/SessionOpener/FailedToParseJSONString=Failed to parse JSON properties: '@0'."),
                        json),
                    false);
        }

        clip->SetHue(query->GetHue());
        clip->SetLooped(query->IsLooped());
        clip->SetName(name);
        clip->SetZOrder(int32_t(query->GetZOrder()));

        // No list plays every source channel in order.
        std::vector<int64_t> channels;
        // The cast through int32_t keeps negative entries negative: a 32-bit value of 0xFFFFFFFF
        // becomes -1 and not 4294967295.
        for (uint32_t i = 0, count = query->GetChannelMapCount(); i < count; ++i)
            channels.push_back(int64_t(int32_t(query->GetChannelMapping(i))));
        clip->SetPartialSourceChannels(channels);

        // A record without a fade leaves the clip's own fade parameters in place; the same holds
        // for the fade out.
        if (const hsdk::InterfacePtr<hses::IQueryFade> fade(query->GetFadeIn()); fade)
            clip->SetFadeInParams(FadeOf(*fade, true));
        if (const hsdk::InterfacePtr<hses::IQueryFade> fade(query->GetFadeOut()); fade)
            clip->SetFadeOutParams(FadeOf(*fade, false));
        clip->SetAutoCrossfadeAllowed(query->IsAutoCrossfadeAllowed());

        if (const uint32_t count = query->GetCrossfadeEntryCount(); count != 0) {
            std::vector<int64_t> values;
            // The count comes from the session, so the up-front reservation is capped at 65536
            // entries. A larger list is still read in full, with the vector growing as values
            // arrive.
            values.reserve(std::min<uint32_t>(count, 1u << 16));
            for (uint32_t i = 0; i < count; ++i)
                values.push_back(query->GetCrossfadeEntry(i));
            clip->SetValueList(values);
        }

        // Passing false marks these as not being rack effects, so their bypass state is also taken
        // from the record.
        SetAudioComponent(clip->GetVolumeComp(), ComponentQuery(query->GetVolumeComponent()), false);
        SetAudioComponent(clip->GetMuteComp(), ComponentQuery(query->GetMuteComponent()), false);

        // The document learns which of its media documents the clip plays as the clip goes in, so
        // the media is its own first.
        if (wave && document)
            document->InsertWaveFromSession(wave);
        if (mSequence->AddAudioSourceSequenceClip(clip, track, true, false)) {
            // Keyed by track and then by the session's clip ID. A second clip with the same ID on
            // the same track replaces the first in this map, though both stay in the sequence.
            mClipMaps[track][query->GetID()] = clip;
            const ComponentQuery output(query->GetOutputComponent());
            // SetAudioComponent restores a GUID only for a record with parameters, so the output's
            // identity is set separately.
            SetComponentIdentity(clip->GetOutputComp(), output);
            SetAudioComponent(clip->GetOutputComp(), output, false);
            if (query->IsSelected() && document)
                document->GetClipSelectionManager()->SelectItem(clip, false);
            if (madeOffline && mSequence->TrackForClip(clip)) {
                // Registration runs for each offline clip that has a track; the returned title is
                // used only when the clip has no name.
                const UTF16String title = RegisterOfflineClipFile(clip, fileID, session, document);
                if (clip->GetName().empty())
                    clip->SetName(title);
            }
            // The rack is requested only when the record has one, so a clip without effects does
            // not get an empty rack created here.
            if (const hsdk::InterfacePtr<hses::IQueryEffectsRack> rack(query->GetEffectsRack()); rack)
                SetupEffectsRack(document, clip->GetOrCreateAudioHvCompRack(), rack);
            SetClipEditParameters(query, clip);
            clip->SetAutomationMode(1);
        } else {
            // A clip the sequence refused is in no map: crossfades and groups cannot name it.
            warnings.AddWarning(
                zvcore::utility::ReplaceInString(
                    GetLocString("$$$/app/SessionOpener/ClipInsertionFailedWarning=The clip '@0' could not be imported."),
                    clip->GetName()),
                false);
        }
    }

    // Reached even when no clip was built, so a wave document without an asset is still handed to
    // the document.
    if (wave && document)
        document->InsertWaveFromSession(wave);
}

// Collects the pairs in record order, repeated keys included, and hands them over in a single
// call. A record with no pairs passes an empty list.
void SessionOpener::SetClipEditParameters(const ClipQuery& query, const boost::intrusive_ptr<hbe::AudioClip>& clip) const
{
    if (!query || !clip)
        return;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t i = 0, count = query->GetPairCount(); i < count; ++i) {
        // Both start at zero so that a GetPair that writes nothing yields a defined pair.
        uint32_t key = 0, value = 0;
        query->GetPair(i, &key, &value);
        pairs.emplace_back(key, value);
    }
    clip->GetEditParameters().SetPairs(pairs);
}

} // namespace app::session
