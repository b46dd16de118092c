/*
 * Runs the transport's text commands against the active document's player and manages the audio
 * device's clock, input file and output file around them. RunTransportEdit adapts a wave
 * document's line to RunTransportVerb, which checks the words, calls the transport and prints its
 * state. Before playback the device is brought to the document's rate and a session's clip audio
 * is waited for. Waits pump the main-thread queue, so queued work goes on meanwhile. Code that
 * replaces the output sink or changes the rate saves the clock's speed and restores it before
 * starting the clock again.
 */
#include "TransportEdits.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "EditSupport.h"
#include "Transport/TimedRecording.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioInput.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace hvhost {

namespace {

// RunTransportVerb lets through only the names listed here, so a new verb needs an entry as well
// as a branch. A name with an entry but no branch would do nothing, print the state and count as a
// success.
const char* const kVerbs[] = {"play",           "play-once",          "pause",  "unpause", "stop",
                              "loop",           "skip-selection",     "start-at", "wait-stopped", "record",
                              "schedule-recording", "cancel-recording", "shuttle", "speed"};

/// "2027-01-01T09:30:00" (local time, fractions of a second allowed); not-a-date-time otherwise.
boost::posix_time::ptime ParseLocalTime(const std::string& text)
{
    try {
        // The parser throws on malformed text. The catch turns that into not-a-date-time, which
        // schedule-recording answers with its usage line.
        return boost::posix_time::from_iso_extended_string(text);
    } catch (const std::exception&) {
        return boost::posix_time::ptime();
    }
}


/// Pumps the main-thread queue until the bound player stopped and no timed recording waits, at
/// most `seconds` of real time.
// The longest wait or timed recording a line takes, in seconds (a year), and the fastest speed
// either way: what is beyond them is refused before a clock or a speed is made of it.
constexpr double kLongestWait = 365.0 * 24 * 3600;
constexpr double kFastestSpeed = 64.0;

// Callers take false to mean that the time ran out before the player stopped.
bool WaitStopped(double seconds)
{
    app::Transport& transport = app::Transport::Get();
    auto stopped = [&transport] {
        // The player is fetched again at each check, so the wait follows whichever one is bound at
        // that moment. Having no player counts as stopped.
        const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
        return !player || (player->IsStopped() && !transport.IsTimedRecordingScheduled());
    };
    // Fractions below a millisecond are dropped: 0.5 becomes 500. The limit of a year, about
    // 3.2e10 milliseconds, fits the integer easily.
    return zvcore::threads::MainThreadQueue::Get().RunUntil(
        stopped, std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0)));
}

void PrintTransport(zvcore::UTF16OutputStream& out)
{
    app::Transport& transport = app::Transport::Get();
    const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
    // The state is a set of bits, so several names can apply at once, such as "playing looping".
    const unsigned int state = transport.GetState().Get();
    // The state's names, then its word.
    static const std::pair<unsigned int, const char*> kNames[] = {
        {app::Transport::kTransportState_Playing, "playing"},
        {app::Transport::kTransportState_Recording, "recording"},
        {app::Transport::kTransportState_Paused, "paused"},
        {app::Transport::kTransportState_Looping, "looping"},
    };
    std::string names;
    for (const auto& [bit, name] : kNames)
        if (state & bit)
            names += std::string(names.empty() ? "" : " ") + name;
    char word[16];
    // At least four hex digits, so a state of 0 prints as 0x0000. Bits that have no name above
    // still show up here.
    std::snprintf(word, sizeof word, "0x%04X", state);
    // The last word comes from the player and the names come from the transport's state, so the
    // two are reported independently. Without a player the position is 0 and the last word is
    // "stopped".
    out << u"  transport " << zvcore::UTF8to16(names.empty() ? "stopped" : names) << u" (" << word << u"), position " << static_cast<long long>(player ? player->GetPosition() : 0)
        << u", " << (player && !player->IsStopped() ? u"running" : u"stopped") << zvcore::endl;
}

// The reason is reported first and the state after it, so that the reader can see which state led
// to the refusal.
bool Refused(const Failure& fail, zvcore::UTF16OutputStream& out)
{
    const bool result = fail("refused by the transport (no player, or not in a state for it)");
    PrintTransport(out);
    return result;
}

/// The device plays at the rate of the active document, whenever that was made (a session made
/// by a line after the --play-to sink was attached too): the clock starts again at it, and a sink
/// that has had no frame yet takes it.
void FollowActiveDocumentRate()
{
    // The device is looked up before and after the update, because the update may put another one
    // in its place. With no document, no device or no positive rate, nothing is touched.
    const boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().GetActiveDocument();
    const std::shared_ptr<const zvaudiodevice::AudioDevice> before = zvaudiodevice::GetCurrentDevice();
    if (!document || !before || document->GetAudioSampleRate() <= 0)
        return;
    app::Transport::Get().UpdateAudioHardwareSampleRate(document->GetAudioSampleRate());
    const std::shared_ptr<const zvaudiodevice::AudioDevice> after = zvaudiodevice::GetCurrentDevice();
    // The clock is restarted only when the rate really changed and the clock was running. A
    // stopped clock is not started by this.
    if (!after || after->GetSampleRate() == before->GetSampleRate() || !zvaudiodevice::IsClockRunning())
        return;
    // The speed is read before the stop and set again before the start, so a speed chosen through
    // StartDevice outlasts the change of rate.
    const double speed = zvaudiodevice::GetClockSpeed();
    zvaudiodevice::StopClock();
    zvaudiodevice::SetClockSpeed(speed);
    zvaudiodevice::StartClock();
}

/// A session plays what its mixdown renders: clips whose conformed copies are still being made
/// are waited for before the pass starts, as long as they take, pumping the queue (a copy that
/// fails ends its wait too: the clip goes offline).
void WaitForClipAudio()
{
    // This pointer holds the document through the whole wait. The predicate below uses a plain
    // pointer into it while the queue runs other work, which could otherwise release the session.
    const boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().GetActiveDocument();
    const auto* session = dynamic_cast<const app::MultitrackDocument*>(document.get());
    if (!session)
        return;
    zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
    // RunUntil gives up after a minute and the loop asks again, so there is no overall limit.
    // Audio that takes 150 seconds goes through two expired rounds and ends in the third.
    while (!queue.RunUntil([session] { return !session->IsAnyClipWaitingForAudio(); }, std::chrono::minutes(1))) {
    }
}

} // namespace

std::string TakeFailuresOfActiveSession()
{
    const boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().GetActiveDocument();
    const auto* session = dynamic_cast<const app::MultitrackDocument*>(document.get());
    // No session, or a session without a recording helper, returns empty at once, before any
    // waiting.
    const boost::intrusive_ptr<app::RecordingHelper> helper = session ? session->GetRecordingHelper() : nullptr;
    if (!helper)
        return {};
    // The takes' files are written once the pass has ended, some in the background.
    Settle();
    // Failures are joined with "; " into one line, and an empty string means there were none.
    std::string why;
    for (const zvcore::UTF16String& failure : helper->TakeFailures())
        why += (why.empty() ? "" : "; ") + zvcore::UTF16to8(failure);
    return why;
}

bool IsTransportVerb(const std::string& verb)
{
    for (const char* name : kVerbs)
        if (verb == name)
            return true;
    return false;
}

// Only the first word of a line counts, so a verb's name used as an argument does not match, and
// blank lines are skipped.
bool HasTransportVerb(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const Words words = SplitWords(line);
        if (!words.empty() && IsTransportVerb(words.front()))
            return true;
    }
    return false;
}

std::optional<bool> RunTransportEdit(app::WaveDocument& document, const std::string& line,
                                     zvcore::UTF16OutputStream& out)
{
    // The EditLine lives on this stack frame and the two callbacks refer to it. That holds because
    // RunTransportVerb uses them only during the call and does not keep them.
    EditLine edit(document, line, out);
    return RunTransportVerb(
        SplitWords(line), out, [&edit](const std::string& why) { return edit.Fail(why); },
        [&edit](const std::string& form) { return edit.Usage(form); });
}

// An empty result means the words belong to some other handler, false means the verb failed and
// the reason was reported, and true means it ran. A caller must test for a value before it reads
// the bool.
std::optional<bool> RunTransportVerb(const Words& words, zvcore::UTF16OutputStream& out, const Failure& fail,
                                     const Failure& usage)
{
    if (words.empty() || !IsTransportVerb(words.front()))
        return std::nullopt;
    const std::string& verb = words.front();
    app::Transport& transport = app::Transport::Get();
    // The verb itself is not counted, so words[1] may be read only where args is at least 1.
    const size_t args = words.size() - 1;
    bool ok = true;
    if (verb == "play" || verb == "play-once") {
        if (args != 0)
            return usage(verb);
        // Both steps precede Play: the rate change may stop and restart the clock, and the
        // session's clips must have their audio before the pass begins.
        FollowActiveDocumentRate();
        WaitForClipAudio();
        ok = transport.Play(verb == "play-once");
    } else if (verb == "pause" || verb == "unpause" || verb == "stop" || verb == "skip-selection") {
        if (args != 0)
            return usage(verb);
        // These four report through ok, so a refusal reaches the shared check after the branches.
        ok = verb == "pause" ? transport.Pause()
             : verb == "unpause" ? transport.Unpause()
             : verb == "stop" ? transport.Stop()
                              : transport.ToggleSkipSelection();
    } else if (verb == "loop") {
        if (args != 1 || (words[1] != "on" && words[1] != "off"))
            return usage("loop on|off");
        const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
        if (!player)
            return Refused(fail, out);
        player->SetLooping(words[1] == "on");
    } else if (verb == "start-at") {
        int64_t position = 0;
        const boost::intrusive_ptr<app::Document> active = app::DocumentManager::Get().GetActiveDocument();
        // The document is tested before its rate is used to turn the time into samples, so having
        // no active document also ends in the usage line.
        if (args != 1 || !active || !ParseTime(words[1], double(active->GetAudioSampleRate()), position) || position < 0)
            return usage("start-at POS (a time, 0 or more)");
        const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
        if (!player)
            return Refused(fail, out);
        // The player's position and the transport's start time are set to the same sample.
        // PlayActiveDocumentOnce pairs them in the same way.
        player->SetPosition(position);
        transport.SetStartTime(position);
    } else if (verb == "record" || verb == "cancel-recording") {
        if (args != 0)
            return usage(verb);
        // Recording follows the document's rate as playing does, but does not wait for clip audio.
        if (verb == "record") {
            FollowActiveDocumentRate();
            ok = transport.Record();
        }
        else if (!transport.IsTimedRecordingScheduled())
            return fail("no timed recording is scheduled");
        else
            transport.CancelTimedRecording();
    } else if (verb == "schedule-recording") {
        const char* form = "schedule-recording START DURATION_SECONDS|until-stopped (START as 2027-01-01T09:30:00)";
        if (args != 2)
            return usage(form);
        const boost::posix_time::ptime start = ParseLocalTime(words[1]);
        double seconds = 0.0;
        // With until-stopped the second word is not read as a number, and seconds stays at 0
        // without being refused.
        const bool untilStopped = words[2] == "until-stopped";
        if (start.is_not_a_date_time() ||
            (!untilStopped && (!ParseNumber(words[2], seconds) || seconds <= 0.0 || seconds > kLongestWait)))
            return usage(form);
        // An open-ended recording gets an infinite duration. Otherwise seconds become whole
        // microseconds, 1.5 giving 1500000, and the one-year limit checked above keeps the product
        // well inside the integer.
        const boost::posix_time::time_duration duration =
            untilStopped ? boost::posix_time::time_duration(boost::posix_time::pos_infin)
                         : boost::posix_time::microseconds(static_cast<long long>(seconds * 1e6));
        if (!transport.ScheduleTimedRecording(new app::TimedRecording(start, duration)))
            return fail("refused by the transport (a timed recording is scheduled already)");
    } else if (verb == "shuttle") {
        if (args != 1 || (words[1] != "left" && words[1] != "right"))
            return usage("shuttle left|right");
        ok = words[1] == "left" ? transport.ShuttleLeft() : transport.ShuttleRight();
    } else if (verb == "speed") {
        double speed = 0.0;
        // The limit applies to the magnitude, so -64 is taken and -64.5 is refused.
        if (args != 1 || !ParseNumber(words[1], speed) || std::fabs(speed) > kFastestSpeed)
            return usage("speed VALUE (-64 to 64)");
        ok = transport.SetPlaybackSpeed(static_cast<float>(speed));
    } else if (verb == "wait-stopped") {
        double seconds = 60.0;
        // Without an argument the default of 60 stays. Zero is accepted, negative values are not.
        if (args > 1 || (args == 1 && !ParseNumber(words[1], seconds)) || seconds < 0 || seconds > kLongestWait)
            return usage("wait-stopped [SECONDS]");
        // A wait that ran out returns here, before the takes are looked at, since the pass has not
        // ended.
        if (!WaitStopped(seconds)) {
            const bool result = fail("still playing when the wait ran out");
            PrintTransport(out);
            return result;
        }
    }
    // Refusals from the verbs that report through ok meet here. Wrong arguments and failures with
    // their own message have returned already.
    if (!ok)
        return Refused(fail, out);
    // A recording that ended here failed if a take of it could not be written.
    if (verb == "stop" || verb == "wait-stopped")
        if (const std::string failures = TakeFailuresOfActiveSession(); !failures.empty()) {
            // The verb fails although the transport did stop, so that a script notices the lost
            // take. The state is still printed after the reason.
            const bool result = fail(failures);
            PrintTransport(out);
            return result;
        }
    PrintTransport(out);
    return true;
}

bool FeedInput(const std::string& path)
{
    std::string error;
    if (zvaudiodevice::SetInputFile(path, &error)) {
        // A device without input ports gets one over the file's channels, for sessions' tracks.
        if (zvaudiodevice::GetPortList(true, true).empty()) {
            // One port with id 1 covers the whole file. Ports the device already has are left
            // alone.
            const int32_t channels = zvaudiodevice::GetInputChannelCount();
            zvaudiodevice::DevicePort::ChannelMap map;
            if (channels == 1) {
                // Both the mono and the left label lead to the single channel 0, so a lookup by
                // either label finds it.
                map = {{zvmediatypes::kAudioChannel_Mono, 0}, {zvmediatypes::kAudioChannel_Left, 0}};
            } else if (channels == 2) {
                map = {{zvmediatypes::kAudioChannel_Left, 0}, {zvmediatypes::kAudioChannel_Right, 1}};
            } else {
                // Other layouts get numbered discrete labels, at most 16: a file of 6 channels
                // maps the first six to channels 0 to 5.
                for (int32_t c = 0; c < channels && c < 16; ++c)
                    map[zvmediatypes::AudioChannelLabel(zvmediatypes::kAudioChannel_Discrete0 + c)] = c;
            }
            zvaudiodevice::SetDevicePorts(true, {new zvaudiodevice::DevicePort(1, u"Input", true, channels, map)});
        }
        return true;
    }
    std::fprintf(stderr, "hvhost: --record-from \"%s\": %s\n", path.c_str(), error.c_str());
    return false;
}

void StartDevice(double clockSpeed)
{
    // The speed is set first so that the clock runs at it from the start.
    zvaudiodevice::SetClockSpeed(clockSpeed);
    zvaudiodevice::StartClock();
}

void StopDevice() { zvaudiodevice::StopClock(); }

bool AttachPlayTo(const std::string& path)
{
    // The file takes the document's rate: the device goes there first.
    if (const boost::intrusive_ptr<app::Document> document = app::DocumentManager::Get().GetActiveDocument())
        app::Transport::Get().UpdateAudioHardwareSampleRate(document->GetAudioSampleRate());
    // The clock stands still while the sink is attached. It is started afterwards whether or not
    // that worked, at the speed read here, and also if it was not running before.
    const double speed = zvaudiodevice::GetClockSpeed();
    zvaudiodevice::StopClock();
    std::string error;
    const bool attached = zvaudiodevice::AttachOutputSink(path, &error);
    zvaudiodevice::SetClockSpeed(speed);
    zvaudiodevice::StartClock();
    if (!attached)
        std::fprintf(stderr, "hvhost: --play-to \"%s\": %s\n", path.c_str(), error.c_str());
    return attached;
}

bool PlayActiveDocumentOnce(zvcore::UTF16OutputStream& out)
{
    app::Transport& transport = app::Transport::Get();
    const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
    if (!player) {
        std::fprintf(stderr, "hvhost: --play-to: no document's player to play\n");
        return false;
    }
    // The same preparation as for the play verb, done before the position is set.
    FollowActiveDocumentRate();
    WaitForClipAudio();
    // The selection is collapsed to 0, and the position and start time follow, so the pass does
    // not begin where earlier commands left them.
    transport.SetSelectionRange(0, 0, false);
    player->SetPosition(0);
    transport.SetStartTime(0);
    if (!transport.Play(true)) {
        std::fprintf(stderr, "hvhost: --play-to: the transport refused to play\n");
        return false;
    }
    // The limit is a day of real time. If it runs out, the frame count is still printed and the
    // function returns false.
    const bool stopped = WaitStopped(24.0 * 3600.0);
    out << u"played " << static_cast<long long>(zvaudiodevice::GetOutputSinkFrameCount()) << u" frames"
        << zvcore::endl;
    out.Flush();
    return stopped;
}

bool DetachPlayTo()
{
    // Playing is stopped before the sink is closed. The result of Stop is not looked at, so the
    // outcome depends on the file alone.
    app::Transport::Get().Stop();
    std::string error;
    if (!zvaudiodevice::DetachOutputSink(&error)) {
        std::fprintf(stderr, "hvhost: --play-to: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace hvhost
