#pragma once
// What the host's session verbs share: the line being run on the active multitrack session, its
// failure message, its key=value options, the session's track rows and clip names, and the check
// that an edit posted a history entry. A verb is one row of the table in SessionEdits.cpp.
//
// Track rows count from 1 over the session's visible audio tracks in the order it shows them (the
// master last); a clip is named "T:C", row T and its clip C counted from 1 in start order.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "EditSupport.h"
#include "zvcore/UTF16Streams.h"

namespace app {
class Document;
class MultitrackDocument;
} // namespace app
namespace hbe {
class Clip;
class Track;
} // namespace hbe

namespace hvhost {

class SessionEdit {
public:
    using SessionPtr = boost::intrusive_ptr<app::MultitrackDocument>;
    using TrackPtr = boost::intrusive_ptr<hbe::Track>;
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;

    /// `session` may be null (no session is open yet). Results go to `out`, failures to `err`.
    SessionEdit(SessionPtr session, const std::string& line, zvcore::UTF16OutputStream& out,
                zvcore::UTF16OutputStream& err);

    /// The session the line runs on; null before one is open.
    const SessionPtr& Session() const { return session_; }
    /// Makes `session` the one the line ran on (the verb that opens or makes one).
    void SetSession(SessionPtr session) { session_ = std::move(session); }
    zvcore::UTF16OutputStream& Out() { return out_; }
    /// Where warnings go ("warning: ..." lines).
    zvcore::UTF16OutputStream& Err() { return err_; }

    /// Says on the error stream why the line failed; false.
    bool Fail(const std::string& why);
    /// Fails with the form the line should have had: its verb's form, said once a line. A usage
    /// error, as UsageFail.
    bool Usage();
    /// Says why the line is wrong as written (a usage error: exit status 2); false.
    bool UsageFail(const std::string& why);
    void SetForm(const std::string& form) { form_ = form; }

    /// A time word at the session's rate (see ParseTime); false for anything else.
    bool Time(const std::string& word, int64_t& samples) const;

    /// The key=value words from `words[first]` on, each key one of `keys` and given once. False
    /// (a usage failure) for anything else.
    bool Options(const Words& words, size_t first, const std::vector<std::string>& keys,
                 std::map<std::string, std::string>& options);

    /// The session's track rows, first row first.
    std::vector<TrackPtr> Rows() const;
    /// The track of the row a word names; null (having failed) for anything else.
    TrackPtr TrackOfRow(const std::string& word);
    /// The clips of a row's track in start order.
    static std::vector<ClipPtr> ClipsOf(const TrackPtr& track);
    /// One line per row: its number, kind, name, clip count and whether it is selected.
    void PrintTracks();
    /// The same with each track's id, hue and output: "track ID", "port N", both or "none".
    void PrintTrackDetails();
    /// The clip a "T:C" word names; null (having failed) for anything else.
    ClipPtr ClipNamed(const std::string& word);
    /// The "T:C" of the clip among the session's rows; empty when no row holds it.
    std::string NameOfClip(const ClipPtr& clip) const;

    /// Whether the session can take the audio of `document` (the file `path`): false, having
    /// failed with why, for audio at a rate that cannot be converted to the session's.
    bool Conformable(const app::Document& document, const std::string& path);

    /// Runs `start`, settles, and tells whether a history entry was posted (failing with "WHAT
    /// changed nothing" if not).
    bool Posted(const std::string& what, const std::function<void()>& start);

private:
    SessionPtr session_;
    const std::string& line_;
    zvcore::UTF16OutputStream& out_;
    zvcore::UTF16OutputStream& err_;
    std::string form_;
    bool failed_ = false;
};

/// One verb of the session family: its name, its form (for usage failures and the help text),
/// whether it needs an open session, and what runs it.
struct SessionVerb {
    const char* name;
    const char* form;
    bool needsSession;
    bool (*run)(SessionEdit& edit, const Words& words);
};

} // namespace hvhost
