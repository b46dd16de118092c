#pragma once
// The transport verbs of `hvhost --edit` and `--session`: they drive the transport over the
// active document's player, and the playing options that go with them (--play-to,
// --device-clock).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EditSupport.h"
#include "zvcore/UTF16Streams.h"

namespace app {
class WaveDocument;
}

namespace hvhost {

/// Runs a transport verb, then prints the transport's state word and position; nothing (empty)
/// when the line is no transport verb:
///   play, play-once               Play, Play for one pass without looping
///   pause, unpause, stop          the transport's requests of the same names
///   loop on|off                   the player's looping (stored as the user's choice)
///   skip-selection                switches skip-selection playback
///   start-at POS                  the start time and the player's position, in samples
///   wait-stopped [SECONDS]        pumps until the player stopped (and no timed recording waits),
///                                 at most SECONDS (60) of real time
///   record                        Record: starts, punches in or out, resumes, or stops
///   schedule-recording START DURATION|until-stopped
///                                 a timed recording at START (local ISO time) for DURATION
///                                 seconds, or until stopped
///   cancel-recording              drops the scheduled timed recording
///   shuttle left|right            one shuttle step
///   speed VALUE                   the playback speed
/// False, with a line saying why, for a bad argument, a refused request or a wait that timed out.
std::optional<bool> RunTransportEdit(app::WaveDocument& document, const std::string& line,
                                     zvcore::UTF16OutputStream& out);
/// Says why a line failed (or the form it should have had); false.
using Failure = std::function<bool(const std::string&)>;
/// The same verbs for any kind of document (sessions too): `fail` reports a failure, `usage` a
/// wrong form.
std::optional<bool> RunTransportVerb(const Words& words, zvcore::UTF16OutputStream& out, const Failure& fail,
                                     const Failure& usage);

/// Whether `verb` is one of the transport's.
bool IsTransportVerb(const std::string& verb);
/// Waits for the active session's takes to be written, then says which could not be (empty when
/// all were, or no session is active).
std::string TakeFailuresOfActiveSession();
/// Whether one of the lines is a transport verb.
bool HasTransportVerb(const std::vector<std::string>& lines);

/// Feeds the device's input from `path` (a WAV file), from its first frame, for recordings.
/// False, with a line on stderr, when it cannot be read.
bool FeedInput(const std::string& path);
/// Starts the device's clock at `clockSpeed` times real time (the host's device plays in real
/// time by default).
void StartDevice(double clockSpeed);
/// Stops the clock (after any sink is detached).
void StopDevice();
/// Brings the device to the active document's rate and sends what it plays to `path` (a float
/// WAV). False, with a line on stderr, when the file cannot be made.
bool AttachPlayTo(const std::string& path);
/// Plays the active document once from its start to its end and waits until it stopped.
bool PlayActiveDocumentOnce(zvcore::UTF16OutputStream& out);
/// Stops playing and closes the file; false when it could not be written whole.
bool DetachPlayTo();

} // namespace hvhost
