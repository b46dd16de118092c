#include "Transport/private/TransportDump.h"

#include <boost/intrusive_ptr.hpp>

#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "zvcore/utility/NumberConversion.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

const char16_t* YesNo(bool value) { return value ? u"Yes" : u"No"; }

zvcore::UTF16String Rate(double value) { return zvcore::utility::NumberToString(value, 1, 2, 0, 31); }
zvcore::UTF16String Load(double value) { return zvcore::utility::NumberToString(value, 1, 1, 0, 31); }

void WriteLoad(zvcore::UTF16StringStream& out, int64_t capacity, int64_t used)
{
    if (capacity != 0)
        out << u" Command Load:  " << Load(double(used) * 100.0 / double(capacity)) << u"%";
    out << zvcore::endl;
}

void WriteRecordingBuffer(zvcore::UTF16StringStream& out, const hbe::AudioSourceSequencePlaybackStream& stream)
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
        if (!stream) {
            out << zvcore::endl;
            continue;
        }
        stream->GetCommandQueueSizeInfo(capacity, used);
        if (dynamic_cast<hbe::MultitrackSequencePlaybackStream*>(stream.get())) {
            // The session's tracks have no streams of their own until the mixer renders them.
            out << u"Multitrack Playback";
            WriteLoad(out, capacity, used);
        } else if (auto* sequence = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(stream.get())) {
            out << u"Audio Source Playback";
            WriteLoad(out, capacity, used);
            if (p.IsRecording())
                WriteRecordingBuffer(out, *sequence);
        } else if (dynamic_cast<zvplayer::AudioPlaybackStream*>(stream.get())) {
            out << u"Audio Playback";
            WriteLoad(out, capacity, used);
        } else {
            out << zvcore::endl;
        }
    }
}

} // namespace app
