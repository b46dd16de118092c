/*
 * Keeps the ordered tracks of a disc layout and captures them as an image for burning. A track
 * carries the serial of the layout that made it, and the setters refuse tracks of another layout.
 * Changes to the list go through SetCDTrackVector, which together with the range and pause setters
 * keeps duration_ equal to the summed pauses and lengths of the placed tracks. Edits are checked
 * in full before anything is stored, and listeners are notified last.
 */
#include "hbe/CDSequence.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

#include "hbe/AudioSourceSequence.h"
#include "hbe/CDDiscImage.h"
#include "hbe/Marker.h"

namespace hbe {

namespace {

// Guards the indexing of the text arrays.
bool IsItem(CDTextID id) { return id >= 0 && id < kCDTextItemCount; }

bool IsDiscAudio(const AudioSourceSequence& audio)
{
    return audio.GetSampleRate() == CDSequence::kSampleRate && audio.GetChannelCount() == CDSequence::kChannelCount;
}

// On overflow the sum already holds the wrapped value, so a caller must drop it when this returns
// false.
bool AddChecked(int64_t& sum, int64_t value) { return !__builtin_add_overflow(sum, value, &sum); }

// A range whose start, length and end are all representable, with room to round the length up.
bool IsRange(int64_t start, int64_t length)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() - CDSequence::kSamplesPerFrame;
    // Compares with kMax - length because start + length could itself overflow.
    return start >= 0 && length >= 0 && length <= kMax && start <= kMax - length;
}

// Whole frames: a disc holds nothing smaller.
int64_t WholeFrames(int64_t length)
{
    // Rounds up: a length of 1 becomes one full frame, an exact multiple stays, and 0 stays 0. The
    // addition cannot wrap for lengths that passed IsRange.
    return (length + CDSequence::kSamplesPerFrame - 1) / CDSequence::kSamplesPerFrame * CDSequence::kSamplesPerFrame;
}

// The nearest whole frame; what a frame short of the limit cannot round up goes down.
int64_t NearestFrames(int64_t samples)
{
    constexpr int64_t kFrame = CDSequence::kSamplesPerFrame;
    const int64_t down = samples / kFrame * kFrame;
    // Half a frame rounds up: with F samples in a frame, F + F/2 gives 2F and one sample less
    // gives F.
    const bool up = samples - down >= kFrame / 2 && down <= std::numeric_limits<int64_t>::max() - kFrame;
    return up ? down + kFrame : down;
}

// Atomic, so layouts created on different threads still get different serials.
uint64_t NextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

} // namespace

CDTrack::CDTrack(uint64_t owner, boost::intrusive_ptr<AudioSourceSequence> source, int64_t start, int64_t length)
    : source_(std::move(source)), start_(start), length_(length), owner_(owner)
{
}

CDTrack::~CDTrack() = default;

boost::intrusive_ptr<AudioSourceSequence> CDTrack::GetSourceAudio() const { return source_; }

boost::intrusive_ptr<AudioSourceSequence> CDTrack::GetConformedAudio() const { return conformed_; }

boost::intrusive_ptr<Marker> CDTrack::GetSourceMarker() const { return sourceMarker_; }

void CDTrack::SetSourceMarker(boost::intrusive_ptr<Marker> marker) { sourceMarker_ = std::move(marker); }

zvcore::UTF16String CDTrack::GetProperty(CDTextID id) const { return IsItem(id) ? text_[size_t(id)] : zvcore::UTF16String(); }

// Negative values pass through unrounded, so they remain recognizable as invalid.
int64_t CDSequence::RoundPauseToFrames(int64_t samples) { return samples < 0 ? samples : NearestFrames(samples); }

CDSequence::CDSequence(const zvcore::UTF16String& name) : serial_(NextSerial()) { SetName(name); }

// Tracks are reference counted and may outlive the layout; they must not go on counting as placed.
CDSequence::~CDSequence()
{
    for (const auto& t : tracks_)
        t->placed_ = false;
}

AudioFormat CDSequence::GetAudioFormat() const
{
    AudioFormat format = AudioFormat::CreateAudioFormat(zvmediatypes::CreateStereoChannelLayout(), kSampleRate);
    format.SetSampleType(pliox::kAudioSampleType_16Bit);
    return format;
}

// Compares serials rather than addresses: a later layout could reuse the address of a destroyed
// one, but not its serial. A null track is owned by nobody.
bool CDSequence::Owns(const boost::intrusive_ptr<CDTrack>& track) const { return track && track->owner_ == serial_; }

bool CDSequence::SumDuration(const TrackVector& tracks, int64_t& sum)
{
    sum = 0;
    for (const auto& t : tracks)
        if (!AddChecked(sum, t->length_) || !AddChecked(sum, t->pause_))
            return false;
    return true;
}

// Computes the new total without changing anything. With a duration of 1000 and a track of 300
// plus a pause of 100, a new length of 350 gives 600 + 350 + 100 = 1050.
bool CDSequence::ReplacedDuration(const CDTrack& changed, int64_t length, int64_t pause, int64_t& sum) const
{
    // The placed tracks' sum holds this one's length and pause, so taking them out cannot wrap; the
    // parts are never negative, so the sum fits exactly when adding the new ones does.
    sum = duration_ - changed.length_ - changed.pause_;
    return AddChecked(sum, length) && AddChecked(sum, pause);
}

// Reports everything from the first changed track on as replaced. It reads the new tracks_ and
// duration_, so it must run after both are stored. If the second of three tracks of 100 samples is
// removed, the position is 100, the old rest 200 and the new rest 100.
void CDSequence::NotifyFrom(size_t firstChanged, int64_t oldDuration)
{
    int64_t position = 0;
    for (size_t i = 0; i < firstChanged && i < tracks_.size(); ++i)
        position += tracks_[i]->pause_ + tracks_[i]->length_;
    NotifyAudioChanged(position, oldDuration - position, duration_ - position);
}

// The track belongs to this layout but is not placed in it yet, and the format of its audio is not
// checked here.
boost::intrusive_ptr<CDTrack> CDSequence::CreateCDTrack(const boost::intrusive_ptr<AudioSourceSequence>& audio,
                                                        int64_t start, int64_t length)
{
    if (!audio || !IsRange(start, length))
        return nullptr;
    return boost::intrusive_ptr<CDTrack>(new CDTrack(serial_, audio, start, WholeFrames(length)));
}

boost::intrusive_ptr<CDTrack> CDSequence::AppendCDTrack(const boost::intrusive_ptr<AudioSourceSequence>& audio,
                                                        int64_t start, int64_t length)
{
    // The range may run past the end of the audio; the capture copies what exists.
    if (!audio || !IsDiscAudio(*audio) || start < 0 || start > audio->GetDuration() || length < 1)
        return nullptr;
    // Lengths near the limit of the type are refused rather than wrapped.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 2;
    if (length > kMax || duration_ > kMax - length)
        return nullptr;
    boost::intrusive_ptr<CDTrack> track = CreateCDTrack(audio, start, length);
    if (!track)
        return nullptr;
    // Lets the capture tell audio that has changed since from audio that never had the disc
    // format.
    track->discAudioWhenMade_ = true;
    // Edits a copy, so a refusal leaves the layout untouched.
    TrackVector tracks = tracks_;
    tracks.push_back(track);
    if (!SetCDTrackVector(tracks))
        return nullptr;
    return track;
}

// Replaces the whole list or nothing: a foreign, null or repeated track, or a total that
// overflows, is refused before any state changes.
bool CDSequence::SetCDTrackVector(const TrackVector& tracks)
{
    for (const auto& t : tracks)
        if (!Owns(t))
            return false;
    std::vector<const CDTrack*> seen;
    seen.reserve(tracks.size());
    for (const auto& t : tracks)
        seen.push_back(t.get());
    // Sorting the pointers brings a track listed twice next to itself, which avoids comparing
    // every pair.
    std::sort(seen.begin(), seen.end());
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
        return false;
    int64_t sum = 0;
    if (!SumDuration(tracks, sum))
        return false;
    // Finds the common beginning of both lists, so the notification starts at the first
    // difference. Equal lists end here without one.
    size_t first = 0;
    while (first < tracks.size() && first < tracks_.size() && tracks[first] == tracks_[first])
        ++first;
    if (first == tracks.size() && first == tracks_.size())
        return true;
    const int64_t old = duration_;
    // The old tracks are cleared before the new ones are marked; the other way round, tracks in
    // both lists would end up unplaced.
    for (const auto& t : tracks_)
        t->placed_ = false;
    tracks_ = tracks;
    for (const auto& t : tracks_)
        t->placed_ = true;
    duration_ = sum;
    NotifyFrom(first, old);
    return true;
}

bool CDSequence::RemoveCDTrack(const boost::intrusive_ptr<CDTrack>& track)
{
    const auto at = std::find(tracks_.begin(), tracks_.end(), track);
    if (!track || at == tracks_.end())
        return false;
    TrackVector tracks = tracks_;
    // The iterator belongs to tracks_, so its index is carried over to the copy.
    tracks.erase(tracks.begin() + (at - tracks_.begin()));
    return SetCDTrackVector(tracks);
}

void CDSequence::RemoveAllCDTracks() { SetCDTrackVector({}); }

// Numbers start at 1; 0 means the track is null or not placed.
int CDSequence::GetTrackNumberFromCDTrack(const boost::intrusive_ptr<CDTrack>& track) const
{
    const auto at = std::find(tracks_.begin(), tracks_.end(), track);
    return !track || at == tracks_.end() ? 0 : int(at - tracks_.begin()) + 1;
}

boost::intrusive_ptr<CDTrack> CDSequence::GetCDTrackFromTrackNumber(int number) const
{
    return number >= 1 && number <= GetCDTrackCount() ? tracks_[size_t(number - 1)] : nullptr;
}

// Works on placed and unplaced tracks alike, but only a placed one affects the duration. Without
// `notify` the duration is still updated and just the signal is left out.
bool CDSequence::SetTrackRange(const boost::intrusive_ptr<CDTrack>& track, int64_t start, int64_t length, bool notify)
{
    if (!Owns(track) || !IsRange(start, length))
        return false;
    length = WholeFrames(length);
    const bool placed = track->placed_;
    int64_t sum = duration_;
    if (placed && !ReplacedDuration(*track, length, track->pause_, sum))
        return false;
    // A track alone must also fit, so placing it later cannot be refused for its own sake.
    int64_t own = length;
    if (!AddChecked(own, track->pause_))
        return false;
    // Compares the rounded length, so a request that rounds to the same frames changes nothing and
    // notifies nobody.
    if (track->start_ == start && track->length_ == length)
        return true;
    track->start_ = start;
    track->length_ = length;
    if (placed) {
        const int64_t old = duration_;
        duration_ = sum;
        if (notify)
            NotifyFrom(size_t(GetTrackNumberFromCDTrack(track) - 1), old);
    }
    return true;
}

bool CDSequence::SetTrackProperty(const boost::intrusive_ptr<CDTrack>& track, CDTextID id,
                                  const zvcore::UTF16String& text, bool notify)
{
    // Item 0 is refused for tracks, though SetDiscProperty accepts it for the disc.
    if (!Owns(track) || id < 1 || id >= kCDTextItemCount)
        return false;
    zvcore::UTF16String& slot = track->text_[size_t(id)];
    if (slot == text)
        return true;
    slot = text;
    // Text takes no time on the disc, so this signal is used instead of an audio change.
    if (notify)
        trackChanged_(boost::intrusive_ptr<CDSequence>(this), track);
    return true;
}

bool CDSequence::SetTrackGenreCode(const boost::intrusive_ptr<CDTrack>& track, uint16_t code, bool notify)
{
    if (!Owns(track))
        return false;
    if (track->genreCode_ == code)
        return true;
    track->genreCode_ = code;
    if (notify)
        trackChanged_(boost::intrusive_ptr<CDSequence>(this), track);
    return true;
}

bool CDSequence::SetTrackPause(const boost::intrusive_ptr<CDTrack>& track, int64_t pause, bool notify)
{
    if (!Owns(track) || pause < 0)
        return false;
    // Rounded before the checks, so the sum and the comparison below see the value that will be
    // stored.
    pause = RoundPauseToFrames(pause);
    const bool placed = track->placed_;
    int64_t sum = duration_;
    if (placed && !ReplacedDuration(*track, track->length_, pause, sum))
        return false;
    int64_t own = track->length_;
    if (!AddChecked(own, pause))
        return false;
    if (track->pause_ == pause)
        return true;
    track->pause_ = pause;
    if (placed) {
        const int64_t old = duration_;
        duration_ = sum;
        if (notify)
            NotifyFrom(size_t(GetTrackNumberFromCDTrack(track) - 1), old);
    }
    return true;
}

// Neither checks the format nor notifies; CaptureCDDiscImage tests the format when it uses this
// audio. A null audio removes the conversion.
bool CDSequence::SetTrackConformedAudio(const boost::intrusive_ptr<CDTrack>& track,
                                        const boost::intrusive_ptr<AudioSourceSequence>& audio)
{
    if (!Owns(track))
        return false;
    track->conformed_ = audio;
    return true;
}

// Reaches placed tracks only; an unplaced track keeps its converted audio.
void CDSequence::ClearConformedSources()
{
    for (const auto& t : tracks_)
        t->conformed_.reset();
}

bool CDSequence::SetDiscProperty(CDTextID id, const zvcore::UTF16String& text)
{
    if (!IsItem(id))
        return false;
    discText_[size_t(id)] = text;
    return true;
}

zvcore::UTF16String CDSequence::GetDiscProperty(CDTextID id) const
{
    return IsItem(id) ? discText_[size_t(id)] : zvcore::UTF16String();
}

// One unsuitable track fails the whole capture: the result is null, and errorText, if given, names
// the track by its number from 1.
std::shared_ptr<const CDDiscImage> CaptureCDDiscImage(const CDSequence& layout, zvcore::UTF16String* errorText)
{
    auto image = std::make_shared<CDDiscImage>();
    image->text = layout.GetDiscProperties();
    image->genreCode = layout.GetDiscGenreCode();
    int number = 0;
    for (const auto& track : layout.GetCDTrackVector()) {
        ++number;
        // The conversion made for the burn is written in the source's place; unconverted audio
        // of another format never is.
        const auto conformed = track->GetConformedAudio();
        const auto source = conformed ? conformed : track->GetSourceAudio();
        if (!source || !IsDiscAudio(*source)) {
            if (errorText) {
                const zvcore::UTF16String n = zvcore::AsciiToUTF16(std::to_string(number));
                *errorText = track->discAudioWhenMade_ && !conformed
                                 ? u"The audio of track " + n + u" is no longer 44,100 Hz stereo."
                                 : u"The audio of track " + n + u" is not 44,100 Hz stereo and was not converted.";
            }
            return nullptr;
        }
        CDDiscImage::Track t;
        t.length = track->GetLength();
        t.pause = track->GetPause();
        t.genreCode = track->GetGenreCode();
        t.text = track->GetProperties();
        const int64_t start = track->GetStart();
        // The length was rounded up to frames and may pass the end of the source. For a track of 3
        // frames that starts 1 frame before that end, 1 frame is copied while t.length stays 3.
        const int64_t end = std::min(source->GetDuration(), start + t.length);
        // After the copy the references are shifted to begin at 0, the track's own start. An empty
        // range leaves t.audio empty, and the track is still added.
        if (end > start && source->CopyAllBlocksInTimeRange(t.audio, start, end))
            SetStartOffsetOfSelection(t.audio, 0);
        image->tracks.push_back(std::move(t));
    }
    return image;
}

} // namespace hbe
