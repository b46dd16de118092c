/*
 * Writes a plain-text snapshot of the active player into the caller's stream: state flags, times
 * and speeds, then an entry for each playback stream, and last the video. The player comes from
 * the back end's manager and not from a transport, so the dump shows whichever player is active
 * there. Each audio stream is sorted by dynamic cast into a kind, which decides its label and
 * whether recording buffer figures follow. Two helpers turn pairs of used and capacity counts into
 * percentages and finish the line the caller began.
 */
#include "Transport/private/TransportDump.h"

#include <cmath>

#include <boost/intrusive_ptr.hpp>

#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/NewVideoPlaybackStreamFactory.h"
#include "zvcore/utility/NumberConversion.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

const char16_t* YesNo(bool value) { return value ? u"Yes" : u"No"; }

zvcore::UTF16String Rate(double value) { return zvcore::utility::NumberToString(value, 1, 2, 0, 31); }
zvcore::UTF16String Load(double value) { return zvcore::utility::NumberToString(value, 1, 1, 0, 31); }

// Ends the line the caller began, even when there is no load to show. A capacity of 0 skips the
// division; 3 used of 12 prints 25 percent.
void WriteLoad(zvcore::UTF16StringStream& out, int64_t capacity, int64_t used)
{
    if (capacity != 0)
        out << u" Command Load:  " << Load(double(used) * 100.0 / double(capacity)) << u"%";
    out << zvcore::endl;
}

// A template, so that the multitrack and the audio source streams share it: the class only has to
// offer GetRecordingBufferSizeInfo.
template <class Stream>
void WriteRecordingBuffer(zvcore::UTF16StringStream& out, const Stream& stream)
{
    int64_t capacity = 0, used = 0;
    stream.GetRecordingBufferSizeInfo(capacity, used);
    if (capacity != 0)
        out << u"\t" << u"Recording Buffer Load:  " << Load(double(used) * 100.0 / double(capacity)) << u"%";
    out << zvcore::endl;
}

} // namespace

void WriteTransportDump(zvcore::UTF16StringStream& out)
{
    // The counted pointer keeps the player alive for the whole dump, even if another one becomes
    // active meanwhile.
    const boost::intrusive_ptr<zvplayer::Player> player = hbe::ActivePlayerManager::Get().GetActivePlayer();
    if (!player) {
        out << u"No player" << zvcore::endl;
        return;
    }
    const zvplayer::Player& p = *player;
    out << u"IsPlaying:  " << YesNo(p.IsPlaying()) << zvcore::endl;
    out << u"IsRecording:  " << YesNo(p.IsRecording()) << zvcore::endl;
    out << u"IsPaused:  " << YesNo(p.IsPaused()) << zvcore::endl;
    out << u"IsStopped:  " << YesNo(p.IsStopped()) << zvcore::endl;
    out << u"IsLooping:  " << YesNo(p.IsLooping()) << zvcore::endl;
    out << u"IsScrubbing:  " << YesNo(p.IsScrubbing()) << zvcore::endl;
    out << u"IsPreRolling:  " << YesNo(p.IsPreRolling()) << zvcore::endl;
    out << u"Will Restart:  " << YesNo(p.WillRestart()) << zvcore::endl;
    // Times and positions are printed as the player's own integer counts, without conversion to
    // seconds.
    out << u"Start Time:  " << static_cast<long long>(p.GetStartTime()) << zvcore::endl;
    out << u"End Time: " << static_cast<long long>(p.GetEndTime()) << zvcore::endl;
    out << u"Current Pos:  " << static_cast<long long>(p.GetPosition()) << zvcore::endl;
    out << u"Current Scrub Pos:  " << static_cast<long long>(p.GetCurrentScrubPosition()) << zvcore::endl;
    out << u"Selection Start:  " << static_cast<long long>(p.GetSelectionStart()) << zvcore::endl;
    out << u"Selection End:  " << static_cast<long long>(p.GetSelectionEnd()) << zvcore::endl;
    out << u"Loopback:  " << static_cast<long long>(p.GetLoopBackTime()) << zvcore::endl;
    out << u"Play Speed:  " << Rate(p.GetSpeed()) << zvcore::endl;
    out << u"Scrubbing Frame Rate:  " << Rate(zvplayer::Player::GetScrubbingFrameRate()) << zvcore::endl;

    int64_t capacity = 0, used = 0;
    p.GetCommandQueueSizeInfo(capacity, used);
    out << u"Main Player";
    WriteLoad(out, capacity, used);

    const int32_t count = p.GetNumPlaybackStreams();
    for (int32_t i = 0; i < count; ++i) {
        out << u"[" << static_cast<int>(i) << u"] ";
        const boost::intrusive_ptr<zvplayer::PlaybackStream> stream = p.GetPlaybackStream(i);
        // A missing stream still gets its index and a line end, so the printed numbers match the
        // player's stream indices.
        if (!stream) {
            out << zvcore::endl;
            continue;
        }
        stream->GetCommandQueueSizeInfo(capacity, used);
        // The particular kinds are tested before the general AudioPlaybackStream, which would
        // otherwise claim any stream that is also one of them.
        if (auto* session = dynamic_cast<hbe::MultitrackSequencePlaybackStream*>(stream.get())) {
            out << u"Multitrack Playback";
            WriteLoad(out, capacity, used);
            // Each recording track's input passes through the one buffer of the pass.
            if (p.IsRecording())
                for (const int32_t track : session->GetRecordingTrackIndices()) {
                    out << u"\t" << u"Track " << static_cast<int>(track);
                    WriteRecordingBuffer(out, *session);
                }
        } else if (auto* sequence = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(stream.get())) {
            out << u"Audio Source Playback";
            WriteLoad(out, capacity, used);
            if (p.IsRecording())
                WriteRecordingBuffer(out, *sequence);
        } else if (dynamic_cast<zvplayer::AudioPlaybackStream*>(stream.get())) {
            out << u"Audio Playback";
            WriteLoad(out, capacity, used);
        } else {
            // A stream of no known kind shows its index only.
            out << zvcore::endl;
        }
    }

    // The video shown beside the audio comes after the audio streams; it has no command queue.
    if (const boost::intrusive_ptr<zvplayer::VideoPlaybackStream> video = p.GetVideoPlaybackStream()) {
        out << u"[" << static_cast<int>(count) << u"] " << u"Video Playback";
        // The zero capacity makes WriteLoad just end the line.
        WriteLoad(out, 0, 0);
        double rate = 0.0;
        // A rate of 0 and frame -1 are what gets printed when the video stream is not a
        // VideoTrackPlaybackStream.
        long long frame = -1;
        if (const auto* track = dynamic_cast<const hbe::VideoTrackPlaybackStream*>(video.get())) {
            // The position in the video stream's time base.
            const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = p.GetMasterPlaybackStream();
            const double from = master ? master->GetTimeScale() : 0.0;
            const double to = track->GetTimeScale();
            // The position counts in the master's time scale and is rescaled to the video's: at
            // 48000 and 24, position 97000 becomes 48.5 and is floored to 48. With equal scales,
            // or one that is not positive, the position is used unconverted.
            const int64_t time = from > 0.0 && to > 0.0 && from != to
                                     ? int64_t(std::floor(double(p.GetPosition()) * to / from))
                                     : p.GetPosition();
            rate = track->GetFrameRateAt(time);
            frame = static_cast<long long>(track->GetFrameAt(time));
        }
        out << u"\t" << u"Playing Frame Rate:  " << Rate(rate) << zvcore::endl;
        out << u"\t" << u"Current Video Frame:  " << frame << zvcore::endl;
    }
}

} // namespace app
