// The tracks of a CD layout made from open waveform documents and their CD-track markers, and
// kept in step with those sources.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "Asset/CDAsset.h"
#include "Asset/WaveAsset.h"
#include "CD/CDDocument.h"
#include "CD/CDSequenceActions.h"
#include "CD/private/CDDocumentImpl.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CDSequence.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"

namespace app {

namespace {

constexpr double kCDRate = 44100.0;
// Two seconds at the CD rate: 88200 / 44100 = 2.
constexpr int64_t kDefaultPause = 88200;

/// A position or length at `rate` as whole CD frames at 44,100 Hz: scaled (truncated toward zero),
/// then rounded to frames. What no 64-bit count holds saturates instead of wrapping.
int64_t ToCDPosition(int64_t value, double rate)
{
    // The comparison is exact: a source already at 44,100 Hz skips the doubles, so even a count
    // beyond 53 bits keeps each of its digits. At 96,000 Hz, 48000 samples become 48000 * 0.459375
    // = 22050 before the rounding to frames.
    if (rate != kCDRate) {
        const double scaled = double(value) * (kCDRate / rate);
        constexpr double kLimit = 9.0e18;
        // The tests are negated so that a NaN (0 samples at rate 0) also lands on the limit;
        // converting a NaN or an out-of-range double to int64_t would be undefined.
        value = !(scaled < kLimit) ? int64_t(kLimit) : !(scaled > -kLimit) ? -int64_t(kLimit) : int64_t(scaled);
    }
    hbe::QuantizeToCompactDiscFrames(kCDRate, value);
    return value;
}

/// The length of a whole file at `rate` as a CD length at 44,100 Hz: rounded up, never down, so no
/// sample of the file is cut (the sequence pads its last frame with silence). What no 64-bit count
/// holds saturates.
int64_t ToCDLengthOfWholeFile(int64_t duration, double rate)
{
    // Below INT64_MAX (about 9.22e18) and exact as a double, so one limit serves both the integer
    // and the double way.
    constexpr int64_t kLimit = int64_t(9.0e18);
    if (duration <= 0)
        return 0;
    // Whole rates exactly, in integers; any other in doubles.
    if (rate >= 1 && rate <= 1.0e9 && rate == std::floor(rate)) {
        // 128 bits because duration * 44100 can pass 64. Adding r - 1 before the division rounds
        // up: one sample at 48,000 Hz gives (44100 + 47999) / 48000 = 1, and 48000 samples give
        // exactly 44100, with no stray extra one.
        const __int128 r = __int128(rate);
        const __int128 scaled = (__int128(duration) * 44100 + r - 1) / r;
        return scaled > kLimit ? kLimit : int64_t(scaled);
    }
    // Rates with a fraction, below 1 or above 1e9 come here; a double holds 53 bits, so very long
    // files are less exact than above.
    const double scaled = std::ceil(double(duration) * (kCDRate / rate));
    return !(scaled < double(kLimit)) ? kLimit : int64_t(scaled);
}

int64_t DefaultPause()
{
    // Goes into the lookup holding the default, so a lookup that writes nothing leaves two
    // seconds.
    long long pause = kDefaultPause;
    ApplicationSettings::Get().GetValue<long long>(kSection_RootPrefsMetadata, u"DefaultPause", pause,
                                                   ApplicationSettings::ApplicationSettingsFile);
    return int64_t(pause);
}

bool IsCDTrackMarker(const hbe::Marker& marker) { return marker.GetMarkerType() == hbe::kMarkerType_Track; }

/// What the tracks of one waveform document take from it: looked up once for all the tracks of one
/// batch, since nothing of the document changes while the batch is made.
struct SourceFacts {
    // In samples per second. At 0 or below the other facts stay unset and MakeTrack makes no
    // track.
    double rate = 0;
    // Null when the document has no wave asset; MakeTrack then makes no track either.
    boost::intrusive_ptr<hbe::AudioSourceSequence> audio;
    zvcore::UTF16String artist, genre;
    /// The name of a whole-file track: the document's audio title, else its audio's name.
    zvcore::UTF16String wholeName;
    // In samples at `rate`, not yet at the CD rate.
    int64_t duration = 0;
    // Needed for a track that follows a marker; a whole-file track is made without it.
    bool isWave = false;
    /// Whether its tracks take the texts above.
    bool texts = true;
};

/// `texts`: the artist, genre and whole-file name too (the tracks take them).
SourceFacts FactsOf(WaveDocument& document, bool texts = true)
{
    SourceFacts facts;
    facts.rate = document.GetAudioSampleRate();
    if (facts.rate <= 0)
        return facts;
    const auto asset = document.GetWaveAsset();
    facts.audio = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    facts.texts = texts;
    if (texts) {
        document.GetArtist(facts.artist);
        document.GetGenre(facts.genre);
        document.GetAudioTitle(facts.wholeName);
        if (facts.wholeName.empty() && facts.audio)
            facts.wholeName = facts.audio->GetName();
    }
    facts.duration = document.GetDuration();
    facts.isWave = document.GetType() == kWaveDocumentID;
    return facts;
}

/// A track over `length` samples from `start` of the source, named `name`, with the pause given.
/// `wholeFile`: the range is all of the file, whose end is never cut.
CDDocument::TrackPtr MakeTrack(hbe::CDSequence& sequence, const SourceFacts& facts, int64_t start, int64_t length,
                               const zvcore::UTF16String& name, int64_t pause, bool wholeFile = false)
{
    // Tested before the conversions below, which divide by the rate.
    if (facts.rate <= 0 || !facts.audio)
        return nullptr;
    start = ToCDPosition(start, facts.rate);
    // Start and length are converted separately. A whole file of 48001 samples at 48,000 Hz gets
    // 44101 samples; the truncating conversion would give 44100 and lose the last of the sound. A
    // marker's range takes that truncating way, since the file goes on after it.
    length = wholeFile ? ToCDLengthOfWholeFile(length, facts.rate) : ToCDPosition(length, facts.rate);
    const CDDocument::TrackPtr track = sequence.CreateCDTrack(facts.audio, start, length);
    if (!track)
        return nullptr;
    sequence.SetTrackPause(track, pause, false);
    // The track then has its range and pause only, and `name` goes unused.
    if (!facts.texts)
        return track;
    sequence.SetTrackProperty(track, hbe::kCDTextID_Title, name, false);
    sequence.SetTrackProperty(track, hbe::kCDTextID_Artist, facts.artist, false);
    sequence.SetTrackProperty(track, hbe::kCDTextID_Genre, facts.genre, false);
    return track;
}

/// The track of a source: the whole file, or the range of a CD-track marker of a waveform document.
CDDocument::TrackPtr MakeTrackOfSource(hbe::CDSequence& sequence, const SourceFacts& facts,
                                       const boost::intrusive_ptr<hbe::Marker>& marker, int64_t pause)
{
    // No marker means the whole file, under the document's title or its audio's name.
    if (!marker)
        return MakeTrack(sequence, facts, 0, facts.duration, facts.wholeName, pause, true);
    // A marker that is a point, or of another type than a CD track, makes no track; it does not
    // fall back to the whole file.
    if (!facts.isWave || !marker->IsRange() || !IsCDTrackMarker(*marker))
        return nullptr;
    const CDDocument::TrackPtr track =
        MakeTrack(sequence, facts, marker->GetStart(), marker->GetLength(), marker->GetName(), pause);
    // This link is what OnMarkerChanged, OnMarkersRemoved and ValidateTrack go by later. Without
    // it the track would count as a whole-file track, and the next change of the audio would
    // stretch it over the whole file.
    if (track)
        track->SetSourceMarker(marker);
    return track;
}

} // namespace

// Makes a track over a free range and leaves placing it to the caller. The range is not treated as
// a whole file even if it covers one, so its length is truncated and rounded to frames. No source
// marker is set.
CDDocument::TrackPtr CDDocument::CreateCDTrackFromAudio(boost::intrusive_ptr<WaveDocument> document, int64_t start,
                                                        int64_t length, const zvcore::UTF16String& name)
{
    const auto sequence = Sequence();
    if (!document || !sequence)
        return nullptr;
    return MakeTrack(*sequence, FactsOf(*document), start, length, name, DefaultPause());
}

// Looks the facts of the source up anew on each call; for several tracks of one document
// AddCDTracksFromSources does it once.
CDDocument::TrackPtr CDDocument::CreateCDTrackFromSource(const TrackSource& source)
{
    const auto wave = boost::dynamic_pointer_cast<WaveDocument>(source.first);
    const auto sequence = Sequence();
    if (!wave || !sequence)
        return nullptr;
    return MakeTrackOfSource(*sequence, FactsOf(*wave), source.second, DefaultPause());
}

// Makes the tracks of a batch in the order of `sources`, then places them either through an
// undoable action (`post`) or directly. A source that gives no track is passed over without
// stopping the rest.
void CDDocument::AddCDTracksFromSources(const std::vector<TrackSource>& sources, int index, bool post,
                                        TrackVector& made, bool sourceTexts)
{
    // Sized before the first early return, so made[i] can be read for each source whatever
    // happens. With the second of three sources refused, `made` holds a track, null and a track,
    // while `added` holds two pairs.
    made.assign(sources.size(), nullptr);
    // Without an undoer nothing is made, also when `post` is false.
    if (!GetUndoer())
        return;
    const auto sequence = Sequence();
    if (!sequence)
        return;
    const int64_t pause = DefaultPause();
    // Keyed by plain pointers; `sources` holds the documents for the length of the call. Three
    // markers of one document cost one lookup of its facts.
    std::map<const Document*, SourceFacts> facts;
    // What placing the tracks checks of each source, known from its facts.
    SourceStates states;
    TrackDocumentPairs added;
    added.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        auto* wave = dynamic_cast<WaveDocument*>(sources[i].first.get());
        if (!wave)
            continue;
        auto known = facts.find(wave);
        if (known == facts.end()) {
            known = facts.emplace(wave, FactsOf(*wave, sourceTexts)).first;
            SourceState state;
            state.rate = known->second.rate;
            // The same test as in ValidateTrack, which finds this entry in `states` and need not
            // ask the document again.
            state.usable = state.rate > 0 && DocumentUtils::HasDocument(sources[i].first);
            state.duration = known->second.duration;
            states.emplace(wave, std::move(state));
        }
        TrackPtr track = MakeTrackOfSource(*sequence, known->second, sources[i].second, pause);
        if (!track)
            continue;
        made[i] = track;
        added.emplace_back(std::move(track), sources[i].first);
    }
    if (added.empty())
        return;
    if (post) {
        // The map tells the action which document each track came from; the vector beside it
        // carries the order of the batch.
        TrackDocumentMap map;
        TrackVector tracks;
        tracks.reserve(added.size());
        for (const auto& [track, document] : added) {
            map.emplace(track, document);
            tracks.push_back(track);
        }
        Post(new AddTracksAction(this, map, tracks, index), true);
        return;
    }
    // No history: placed at once, without a step holding a copy of the batch.
    TrackVector list = sequence->GetCDTrackVector();
    // `list` is a copy of the sequence's tracks: what is placed in it reaches the sequence only
    // through SetCDTrackVector.
    PlaceTracks(*sequence, list, added, index, states);
    sequence->SetCDTrackVector(list);
}

// Gives one whole-file track per waveform document. A document listed twice gives two tracks; one
// that is no WaveDocument gives none.
void CDDocument::AddCDTracksFromDocuments(const std::vector<DocumentPtr>& documents, int index, bool post)
{
    std::vector<TrackSource> sources;
    for (const auto& document : documents)
        sources.emplace_back(document, nullptr);
    TrackVector made;
    AddCDTracksFromSources(sources, index, post, made);
}

void CDDocument::AddCDTracksFromMarkers(const MarkerMap& markers, int index, bool post)
{
    std::vector<TrackSource> sources;
    // A null marker has to be dropped here, since further on it would mean the whole file.
    for (const auto& [document, marker] : markers)
        if (document && marker)
            sources.emplace_back(document, marker);
    TrackVector made;
    AddCDTracksFromSources(sources, index, post, made);
}

// Checks one track with no facts carried over from a batch. Only whether the result is null
// counts: the state it points to ends with this call.
bool CDDocument::ValidateTrack(TrackPtr track, DocumentPtr document)
{
    SourceStates states;
    const auto sequence = Sequence();
    return sequence && ValidateTrack(*sequence, track, document, states);
}

// Besides checking, this sets the track's range afresh from its source, as the audio or the marker
// may have changed since the track was made. Null means the track must not be used with this
// document; otherwise the result is the document's entry in `states`, shared by the tracks that
// follow.
CDDocument::SourceState* CDDocument::ValidateTrack(hbe::CDSequence& sequence, const TrackPtr& track,
                                                   const DocumentPtr& document, SourceStates& states)
{
    if (!track || !document)
        return nullptr;
    auto known = states.find(document.get());
    if (known == states.end()) {
        SourceState state;
        // A document that is no longer listed is not asked for anything. The refusal is kept in
        // `states` too, so its other tracks are refused without a new search.
        state.rate = DocumentUtils::HasDocument(document) ? document->GetAudioSampleRate() : 0;
        state.usable = state.rate > 0;
        if (state.usable)
            state.duration = document->GetDuration();
        known = states.emplace(document.get(), std::move(state)).first;
    }
    SourceState& state = known->second;
    if (!state.usable)
        return nullptr;
    const auto marker = track->GetSourceMarker();
    // The flag is separate from the pointer because a document may have no marker container: null
    // with the flag set means looked up and absent.
    if (marker && !state.markersLooked) {
        state.markers = document->GetMarkerContainer();
        state.markersLooked = true;
    }
    if (marker && state.markers) {
        // A marker that was removed from the document or turned into another type refuses the
        // track.
        if (!state.markers->HasMarker(marker) || !IsCDTrackMarker(*marker))
            return nullptr;
        sequence.SetTrackRange(track, ToCDPosition(marker->GetStart(), state.rate),
                               ToCDPosition(marker->GetLength(), state.rate), false);
    } else {
        sequence.SetTrackRange(track, 0, ToCDLengthOfWholeFile(state.duration, state.rate), false);
    }
    return &state;
}

void CDDocument::ConnectToDocument(DocumentPtr document) { ConnectSource(document, true); }

// Can be called again for the same document: what is already connected is found in the maps and
// left alone. With `markers` false the marker signals wait for a later call that wants them.
void CDDocument::ConnectSource(const DocumentPtr& document, bool markers)
{
    if (!document)
        return;
    // A source of several tracks is connected once (all its connections go together, see
    // DisconnectFromDocument).
    if (!impl_->mAudioChangedConnections.count(document)) {
        ContainerDocument::ConnectToDocument(document);
        const auto wave = boost::dynamic_pointer_cast<WaveDocument>(document);
        const auto asset = wave ? wave->GetWaveAsset() : nullptr;
        const auto source = asset ? asset->GetAudioSourceSequence(false) : nullptr;
        // Without audio the marker signals are not connected either.
        if (!source)
            return;
        // The handlers capture `this`. The map holds scoped connections, so they are cut when an
        // entry is erased or the document's state is destroyed.
        impl_->mAudioChangedConnections.emplace(
            document, source->GetAudioChangedSignal().connect(
                          [this](boost::intrusive_ptr<hbe::AudioSequence> sequence, int64_t, int64_t, int64_t) {
                              OnAudioChanged(sequence);
                          }));
    }
    // The two marker connections are made together, so an entry in one map stands for both.
    if (!markers || impl_->mMarkersRemovedConnections.count(document))
        return;
    if (const auto container = document->GetMarkerContainer()) {
        impl_->mMarkersRemovedConnections.emplace(
            document,
            container->GetMarkersRemovedSignal().connect([this](hbe::MarkerList removed) { OnMarkersRemoved(removed); }));
        impl_->mMarkerChangedConnections.emplace(
            document, container->GetMarkerChangedSignal().connect(
                          [this](boost::intrusive_ptr<hbe::Marker> marker) { OnMarkerChanged(marker); }));
    }
}

// Erasing a scoped connection disconnects it, and erasing a missing entry does nothing. The three
// maps are emptied together because ConnectSource takes an entry as proof that the signal is
// connected.
void CDDocument::DisconnectFromDocument(DocumentPtr document)
{
    ContainerDocument::DisconnectFromDocument(document);
    impl_->mAudioChangedConnections.erase(document);
    impl_->mMarkersRemovedConnections.erase(document);
    impl_->mMarkerChangedConnections.erase(document);
}

// Follows a source whose length changed: whole-file tracks cut from this very audio object get the
// new length. At 48,000 Hz, audio that is now 96000 samples long gives its tracks 88200. Tracks
// with a marker keep their range, which OnMarkerChanged looks after.
void CDDocument::OnAudioChanged(boost::intrusive_ptr<hbe::AudioSequence> changed)
{
    const auto sequence = Sequence();
    if (!sequence || !changed || changed->GetSampleRate() <= 0)
        return;
    const int64_t length = ToCDLengthOfWholeFile(changed->GetDuration(), changed->GetSampleRate());
    const TrackVector tracks = sequence->GetCDTrackVector();
    for (const auto& track : tracks)
        if (track->GetSourceAudio().get() == changed.get() && !track->GetSourceMarker())
            sequence->SetTrackRange(track, 0, length, true);
}

void CDDocument::OnMarkerChanged(boost::intrusive_ptr<hbe::Marker> marker)
{
    const auto sequence = Sequence();
    if (!sequence || !marker)
        return;
    const TrackVector tracks = sequence->GetCDTrackVector();
    for (const auto& track : tracks) {
        const auto source = track->GetSourceAudio();
        // Markers are compared by identity, not by name or position. The loop runs to the end, as
        // several tracks may follow one marker.
        if (!source || track->GetSourceMarker() != marker || source->GetSampleRate() <= 0)
            continue;
        const double rate = source->GetSampleRate();
        sequence->SetTrackRange(track, ToCDPosition(marker->GetStart(), rate), ToCDPosition(marker->GetLength(), rate),
                                true);
    }
}

void CDDocument::OnMarkersRemoved(const std::vector<boost::intrusive_ptr<hbe::Marker>>& markers)
{
    const auto sequence = Sequence();
    if (!sequence)
        return;
    // The tracks are collected first and removed afterwards, so the list is not changed while it
    // is being walked.
    TrackVector gone;
    for (const auto& track : sequence->GetCDTrackVector())
        if (track->GetSourceAudio() && track->GetSourceMarker() &&
            std::find(markers.begin(), markers.end(), track->GetSourceMarker()) != markers.end())
            gone.push_back(track);
    for (const auto& track : gone) {
        RemoveCDTrack(track);
        sequence->RemoveCDTrack(track);
    }
}

// Takes the document's tracks out of the sequence and out of the track map, and only then cuts the
// connections and lets the base class drop the reference. Without a sequence the track map is
// still cleared.
void CDDocument::RemoveReferencedDocument(DocumentPtr document)
{
    if (!document)
        return;
    const auto sequence = Sequence();
    for (const auto& track : GetCDTracksForDocument(document)) {
        if (sequence)
            sequence->RemoveCDTrack(track);
        impl_->mTrackDocuments.erase(track);
    }
    DisconnectFromDocument(document);
    DocumentReferrer::RemoveReferencedDocument(document);
}

void CDDocument::ClipDirtyStateChanged(DocumentPtr document)
{
    // One track from the document is enough; a document that no track was cut from leaves the
    // layout as it is.
    for (const auto& [track, source] : impl_->mTrackDocuments)
        if (source == document) {
            SetDocumentExplicitlyDirty();
            return;
        }
}

void CDDocument::ClipBusyStateChanged(DocumentPtr, bool) {}

} // namespace app
