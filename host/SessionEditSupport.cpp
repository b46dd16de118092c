/*
 * Gives the session verbs their shared ground: parsing of times, options, rows and clip names,
 * failure messages, track listings and the check that an edit reached the undo history. Tracks are
 * named by their place among the visible rows and clips by their place on the track, both from 1
 * and looked up afresh on each call. A parser that fails with a message sets failed_, so that a
 * caller can still end in Usage() without a second message for the same line.
 */
#include "SessionEditSupport.h"

#include <sstream>

#include "CommandRunner.h"
#include "LineRunner.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "Multitrack/Editors/SelectionManager.h"

namespace hvhost {

SessionEdit::SessionEdit(SessionPtr session, const std::string& line, zvcore::UTF16OutputStream& out,
                         zvcore::UTF16OutputStream& err)
    : session_(std::move(session)), line_(line), out_(out), err_(err)
{
}

// Output is flushed first so that what was printed so far comes before the error. Callers return
// this result as the verb's own and rely on it being false.
bool SessionEdit::Fail(const std::string& why)
{
    out_.Flush();
    failed_ = true;
    return FailLine(err_, "Session", line_, why);
}

bool SessionEdit::Usage()
{
    // A word's own check (the options) may have said it already.
    if (failed_)
        return false;
    // A number of samples past the bound is the likeliest reason a line of the right shape fails.
    const Words words = SplitWords(line_);
    // The verb itself is skipped, and for key=value only the value is tested. A word must be all
    // digits after one optional sign, so "1:2" is passed over, while "at=99999999999999999999"
    // does not fit 64 bits and gets the more exact message.
    for (size_t i = 1; i < words.size(); ++i) {
        std::string number = words[i].substr(words[i].find('=') == std::string::npos ? 0 : words[i].find('=') + 1);
        if (!number.empty() && (number[0] == '-' || number[0] == '+'))
            number.erase(0, 1);
        int64_t value = 0;
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
            (!ParseInteger(number, value) || value > kLargestTime))
            return UsageFail("expected " + form_ + " (" + words[i] + " lies beyond the largest time a session holds, " +
                             std::to_string(kLargestTime) + " samples)");
    }
    return UsageFail("expected " + form_);
}

bool SessionEdit::UsageFail(const std::string& why)
{
    out_.Flush();
    failed_ = true;
    return FailLine(err_, "Session", line_, why, true);
}

// Needs the session for its sample rate and fails without one. Reports nothing itself; callers go
// on to Usage().
bool SessionEdit::Time(const std::string& word, int64_t& samples) const
{
    return session_ && ParseTime(word, double(session_->GetAudioSampleRate()), samples);
}

bool SessionEdit::Conformable(const app::Document& document, const std::string& path)
{
    // An empty reason means the rate can be conformed. With no session the reason is empty too, so
    // the check passes.
    const zvcore::UTF16String why =
        session_ ? session_->WhyRateCannotConform(document.GetAudioSampleRate()) : zvcore::UTF16String();
    return why.empty() || Fail(path + ": " + zvcore::UTF16to8(why));
}

bool SessionEdit::Options(const Words& words, size_t first, const std::vector<std::string>& keys,
                          std::map<std::string, std::string>& options)
{
    // Each word must be key=value with a key from the list. "track=2" gives "track" and "2"; a
    // word without "=" has an empty key and is refused. A repeated key fails because emplace does
    // not insert it again. On failure options may hold the words read before.
    for (size_t i = first; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        const std::string key = equals == std::string::npos ? std::string() : words[i].substr(0, equals);
        bool known = false;
        for (const std::string& allowed : keys)
            known = known || key == allowed;
        if (!known || !options.emplace(key, words[i].substr(equals + 1)).second)
            return Usage();
    }
    return true;
}

std::vector<SessionEdit::TrackPtr> SessionEdit::Rows() const
{
    std::vector<TrackPtr> rows;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence =
        session_ ? session_->GetMultitrackSequence() : nullptr;
    if (!sequence)
        return rows;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    // Hidden tracks get no number, so hiding or showing one renumbers the rows after it.
    for (auto track = group->TrackBegin(); track != group->TrackEnd(); ++track)
        if ((*track)->GetVisible())
            rows.push_back(*track);
    return rows;
}

SessionEdit::TrackPtr SessionEdit::TrackOfRow(const std::string& word)
{
    int64_t row = 0;
    const std::vector<TrackPtr> rows = Rows();
    // The range is checked on the 64-bit value before the cast to an index: row 3 becomes rows[2],
    // while 0 and negative numbers are refused.
    if (!ParseInteger(word, row) || row < 1 || row > int64_t(rows.size())) {
        Fail("no track row " + word + " (the session has " + std::to_string(rows.size()) + ")");
        return nullptr;
    }
    return rows[size_t(row - 1)];
}

std::vector<SessionEdit::ClipPtr> SessionEdit::ClipsOf(const TrackPtr& track)
{
    std::vector<ClipPtr> clips;
    // A track that cannot hold clips, or a null one, gives an empty list rather than a failure.
    if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get()))
        clips.assign(container->ClipBegin(), container->ClipEnd());
    return clips;
}

namespace {

// Tests run in order and the first match wins, so a type derived from another has to be tested
// before its base. Whatever matches none is called "clip".
const char* KindOf(const hbe::Track* track)
{
    if (dynamic_cast<const hbe::MasterTrack*>(track))
        return "master";
    if (dynamic_cast<const hbe::BusTrack*>(track))
        return "bus";
    if (dynamic_cast<const hbe::MetronomeTrack*>(track))
        return "metronome";
    return "clip";
}

} // namespace

void SessionEdit::PrintTracks()
{
    // Both listings need a session: it is used here without the null test that Rows() makes.
    const auto selection = session_->GetTrackSelectionManager();
    int row = 0;
    for (const TrackPtr& track : Rows()) {
        out_ << u"  " << ++row << u" " << KindOf(track.get()) << u" \"" << track->GetName() << u"\" clips "
             << static_cast<unsigned long long>(ClipsOf(track).size())
             << (selection->IsSelected(track) ? u" selected" : u"") << zvcore::endl;
    }
}

void SessionEdit::PrintTrackDetails()
{
    const auto selection = session_->GetTrackSelectionManager();
    int row = 0;
    for (const TrackPtr& track : Rows()) {
        std::ostringstream details;
        details << " id " << track->GetID() << " hue " << track->GetHue() << " output ";
        // An id of 0 or more counts as set, and both may be: track 5 with port 0 prints "output
        // track 5 port 0". A track that is no audio track prints "none".
        const auto* audio = dynamic_cast<const hbe::AudioTrack*>(track.get());
        const bool toTrack = audio && audio->GetOutputTrackID() >= 0, toPort = audio && audio->GetOutputPortID() >= 0;
        if (toTrack)
            details << "track " << audio->GetOutputTrackID() << (toPort ? " " : "");
        if (toPort)
            details << "port " << audio->GetOutputPortID();
        if (!toTrack && !toPort)
            details << "none";
        out_ << u"  " << ++row << u" " << KindOf(track.get()) << u" \"" << track->GetName() << u"\""
             << zvcore::UTF8to16(details.str()) << u" clips " << static_cast<unsigned long long>(ClipsOf(track).size())
             << (selection->IsSelected(track) ? u" selected" : u"") << zvcore::endl;
    }
}

SessionEdit::ClipPtr SessionEdit::ClipNamed(const std::string& word)
{
    // "2:3" is clip 3 of row 2, the entry at index 2 of that track's list. A bad row has been
    // reported by TrackOfRow, so null is passed on without another message.
    const size_t colon = word.find(':');
    int64_t index = 0;
    if (colon == std::string::npos || !ParseInteger(word.substr(colon + 1), index)) {
        Fail("a clip is named TRACK:CLIP, not " + word);
        return nullptr;
    }
    const TrackPtr track = TrackOfRow(word.substr(0, colon));
    if (!track)
        return nullptr;
    const std::vector<ClipPtr> clips = ClipsOf(track);
    if (index < 1 || index > int64_t(clips.size())) {
        Fail("no clip " + word + " (track " + word.substr(0, colon) + " has " + std::to_string(clips.size()) + ")");
        return nullptr;
    }
    return clips[size_t(index - 1)];
}

bool SessionEdit::Posted(const std::string& what, const std::function<void()>& start)
{
    const boost::intrusive_ptr<app::MultiUndoer> undoer = session_ ? session_->GetUndoer() : nullptr;
    // The serial is read before the edit and again after Settle, so that an edit finishing in
    // pending work still counts. If it stands at 7 both times, the edit fails as having changed
    // nothing. The edit runs even without an undoer, but is then reported as failed.
    const int serial = undoer ? undoer->GetCurSerialNumber() : 0;
    start();
    Settle();
    if (!undoer || undoer->GetCurSerialNumber() == serial)
        return Fail(what + " changed nothing");
    return true;
}

std::string SessionEdit::NameOfClip(const ClipPtr& clip) const
{
    // The inverse of ClipNamed: the third clip of the first row gives "1:3". A clip on no visible
    // row gives an empty string. The name holds only until clips or rows change.
    const std::vector<TrackPtr> rows = Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::vector<ClipPtr> clips = ClipsOf(rows[row]);
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i] == clip)
                return std::to_string(row + 1) + ":" + std::to_string(i + 1);
    }
    return {};
}

} // namespace hvhost
