/*
 * Executes text lines that edit, list, save or burn an audio CD layout document. RunCDLayoutEdits
 * hands the lines to RunLines, whose callback RunCDLayoutEdit splits one into words, looks the
 * first up in kLayoutVerbs and calls that row's function. The functions share a LayoutEdit, which
 * carries the layout, the line's text and both streams, and turns words into tracks, positions and
 * source documents. Functions in rows marked needsLayout use the sequence without a null check,
 * because the dispatcher has tested it first. After the verb, the line is settled and then the
 * layout's state is printed, so the summary shows finished work.
 */
#include "CDLayoutEdits.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "CD/CDDocument.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "EditSupport.h"
#include "LineRunner.h"
#include "UserDocuments.h"
#include "Asset/Asset.h"
#include "Asset/CDAsset.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncOperationError.h"
#include "hbe/CDSequence.h"
#include "hbe/ImageWritableCDDevice.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"

namespace hvhost {

namespace {

using LayoutPtr = boost::intrusive_ptr<app::CDDocument>;
using TrackPtr = boost::intrusive_ptr<hbe::CDTrack>;
// Samples per second, used both to read a pause given as a time and to print the layout's length
// as a clock value.
constexpr double kCDRate = 44100.0;

// The position of a name is its hbe::CDTextID value, because SetText casts the index straight to
// that type. Reordering this list, or adding a name out of step with the enum, would write text
// into the wrong field.
const char* const kFieldNames[hbe::kCDTextItemCount] = {"mcn",      "title",   "artist", "songwriter", "composer",
                                                        "arranger", "message", "isrc",   "genre"};

std::u16string Quoted(const zvcore::UTF16String& text) { return u"\"" + text + u"\""; }

// Empty when the document has no asset, so callers can compare or print the result without a null
// check.
zvcore::UTF16String NameOf(app::Document& document)
{
    const auto asset = document.GetAsset();
    return asset ? asset->GetDisplayName(true) : zvcore::UTF16String();
}

// The context of one line while its verb runs. The helpers that return bool print their own
// failure before returning, so a verb just returns false after them and must not report a second
// time.
class LayoutEdit {
public:
    LayoutEdit(LayoutPtr layout, const std::string& line, zvcore::UTF16OutputStream& out,
               zvcore::UTF16OutputStream& err)
        : layout_(std::move(layout)), line_(line), out_(out), err_(err)
    {
    }

    // Gives back FailLine's result, so a verb can end with "return edit.Fail(...)" or chain it
    // after || as Added does. Use it when the line is well formed but cannot be carried out.
    bool Fail(const std::string& why)
    {
        // Text the verb has printed so far leaves the stream before the failure line is written.
        out_.Flush();
        return FailLine(err_, "CD layout", line_, why);
    }
    /// Says why the line is wrong as written (a usage error).
    bool Usage(const std::string& why)
    {
        out_.Flush();
        return FailLine(err_, "CD layout", line_, why, true);
    }

    const LayoutPtr& Layout() const { return layout_; }
    // Needed by NewLayout: the edit was built with the layout that was current before the line,
    // and PrintState must report the new one.
    void SetLayout(LayoutPtr layout) { layout_ = std::move(layout); }
    zvcore::UTF16OutputStream& Out() { return out_; }
    // Null without a layout, or when the layout has no CD asset. Looked up anew on each call, so
    // it follows SetLayout.
    boost::intrusive_ptr<hbe::CDSequence> Sequence() const
    {
        const auto asset = layout_ ? layout_->GetCDAsset() : nullptr;
        return asset ? asset->GetCDSequence() : nullptr;
    }

    /// The track numbered `word` (from 1).
    bool Track(const std::string& word, TrackPtr& track)
    {
        int64_t number = 0;
        const auto sequence = Sequence();
        // The upper bound is the current track count, so with three tracks "1" to "3" pass while
        // "0", "4" and "x" fail. The bound also keeps the cast to int below within range. On
        // failure `track` is left as it was.
        if (!ParseInteger(word, number) || !sequence || number < 1 || number > sequence->GetCDTrackCount())
            return Fail("there is no track " + word);
        track = sequence->GetCDTrackFromTrackNumber(int(number));
        return true;
    }

    /// The value of "at=N" / "to=N" among the words (removed from them) as a 0-based index; -1
    /// without one. False for a number below 1.
    bool Position(Words& words, const std::string& key, int& index)
    {
        index = -1;
        for (auto it = words.begin(); it != words.end(); ++it) {
            if (it->rfind(key + "=", 0) != 0)
                continue;
            int64_t n = 0;
            // The substring starts after the key and its "=". The cap of 1000000 keeps the
            // narrowing to int harmless; whether the layout has that many tracks is not checked
            // here.
            if (!ParseInteger(it->substr(key.size() + 1), n) || n < 1 || n > 1000000)
                return Usage(key + "= takes a track number from 1");
            // Users count from 1 and the layout from 0: "at=3" gives index 2.
            index = int(n - 1);
            // Erasing invalidates the iterator, so the function returns at once. Removing the word
            // lets the caller check the count of the remaining words and read them by position.
            words.erase(it);
            return true;
        }
        return true;
    }

    /// The open waveform document of that display name, with or without its extension.
    bool Source(const std::string& name, boost::intrusive_ptr<app::WaveDocument>& document)
    {
        const zvcore::UTF16String wanted = zvcore::UTF8to16(name);
        app::DocumentManager& manager = app::DocumentManager::Get();
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
            auto* wave = dynamic_cast<app::WaveDocument*>(it->get());
            if (!wave)
                continue;
            const zvcore::UTF16String full = NameOf(*wave);
            // Cuts at the last dot: "Take.one.wav" also answers to "Take.one", but not to "Take".
            // Without a dot, rfind gives npos and the whole name stays.
            const zvcore::UTF16String bare = full.substr(0, full.rfind(u'.'));
            // The first match in the document manager's order wins when several open documents
            // share a name.
            if (full == wanted || bare == wanted) {
                document = wave;
                return true;
            }
        }
        return Fail("no open waveform document is named \"" + name + "\"");
    }

private:
    LayoutPtr layout_;
    // The line and both streams are held by reference, so a LayoutEdit must not outlive the call
    // that made it.
    const std::string& line_;
    zvcore::UTF16OutputStream& out_;
    zvcore::UTF16OutputStream& err_;
};

using Run = bool (*)(LayoutEdit&, Words&);

// One row of the verb table: the word that selects it, its help text, and the function that
// carries it out.
struct LayoutVerb {
    const char* name;
    const char* form;
    // When true, the dispatcher refuses the line unless Sequence() is non-null. A function that
    // uses the layout or its sequence unchecked depends on this flag.
    bool needsLayout;
    Run run;
};

bool NewLayout(LayoutEdit& edit, Words& words)
{
    if (words.size() != 1)
        return edit.Usage("expected new");
    const LayoutPtr layout = app::CDDocument::CreateNew();
    app::DocumentManager::Get().AddDocuments({layout});
    app::DocumentManager::Get().SetActiveDocument(layout);
    // From here on the edit works on the new layout, which may be the first one: this verb also
    // runs when none was open.
    edit.SetLayout(layout);
    edit.Out() << u"  " << layout->GetCDAsset()->GetDisplayName(false) << zvcore::endl;
    return true;
}

/// Fails when the layout's track count did not change.
bool Added(LayoutEdit& edit, int before, const std::string& what)
{
    return edit.Sequence()->GetCDTrackCount() > before || edit.Fail(what + " made no track");
}

bool AddDocuments(LayoutEdit& edit, Words& words)
{
    int index = -1;
    // Takes "at=N" out first, wherever it stands, so that the words left after the verb are all
    // document names. Index stays -1 when no position was given.
    if (!edit.Position(words, "at", index))
        return false;
    if (words.size() < 2)
        return edit.Usage("expected add NAME... [at=N]");
    std::vector<app::CDDocument::DocumentPtr> documents;
    for (size_t i = 1; i < words.size(); ++i) {
        boost::intrusive_ptr<app::WaveDocument> document;
        // All names are resolved before the layout is touched, so one unknown name leaves it
        // unchanged.
        if (!edit.Source(words[i], document))
            return false;
        documents.push_back(document);
    }
    // Taken before the call because Added judges success by the growth of this count.
    const int before = edit.Sequence()->GetCDTrackCount();
    edit.Layout()->AddCDTracksFromDocuments(documents, index, true);
    return Added(edit, before, "the documents");
}

bool AddMarkers(LayoutEdit& edit, Words& words)
{
    int index = -1;
    if (!edit.Position(words, "at", index))
        return false;
    if (words.size() < 2)
        return edit.Usage("expected add-markers NAME [MARKER...] [at=N]");
    boost::intrusive_ptr<app::WaveDocument> document;
    if (!edit.Source(words[1], document))
        return false;
    const auto container = document->GetMarkerContainer();
    const std::vector<std::string> names(words.begin() + 2, words.end());
    app::CDDocument::MarkerMap markers;
    // A document without a marker container is treated as one with an empty list, which then ends
    // in the failure below.
    for (const auto& marker : container ? container->GetAllMarkers() : hbe::MarkerList()) {
        // Without names all markers qualify. With names, a marker needs an exact match in UTF-8,
        // and a name that matches nothing is passed over as long as some marker is selected.
        const bool named = names.empty() || std::find(names.begin(), names.end(),
                                                      zvcore::UTF16to8(marker->GetName())) != names.end();
        // A track needs a start and a length, so point markers are left out, as are markers of
        // other types even when named.
        if (named && marker->GetMarkerType() == hbe::kMarkerType_Track && marker->IsRange())
            markers.emplace(document, marker);
    }
    if (markers.empty())
        return edit.Fail("\"" + words[1] + "\" has no such CD-track range marker");
    const int before = edit.Sequence()->GetCDTrackCount();
    edit.Layout()->AddCDTracksFromMarkers(markers, index, true);
    return Added(edit, before, "the markers");
}

bool ListTracks(LayoutEdit& edit, Words& words)
{
    if (words.size() != 1)
        return edit.Usage("expected tracks");
    const auto sequence = edit.Sequence();
    int number = 0;
    for (auto it = sequence->CDTrackBegin(); it != sequence->CDTrackEnd(); ++it) {
        const TrackPtr& track = *it;
        // Null when the layout knows no document for the track; the source column is then printed
        // as an empty pair of quotes.
        const auto source = edit.Layout()->GetDocumentForCDTrack(track);
        // Numbers start at 1 and follow sequence order, so they are the ones the other verbs
        // accept.
        edit.Out() << u"  " << ++number << u" " << Quoted(track->GetProperty(hbe::kCDTextID_Title)) << u" "
                   << static_cast<long long>(track->GetStart()) << u" " << static_cast<long long>(track->GetLength())
                   << u" " << static_cast<long long>(track->GetPause()) << u" "
                   << Quoted(source ? NameOf(*source) : zvcore::UTF16String()) << zvcore::endl;
    }
    return true;
}

/// The optional track number before the rest: a first word that is a number names a track.
bool OptionalTrack(LayoutEdit& edit, Words& words, size_t rest, TrackPtr& track)
{
    int64_t n = 0;
    // `rest` is the word count of the form without a track number, verb included, and a number
    // counts as a track only when there are more words than that. With rest 3, "text 2 title Blue"
    // names track 2, while with rest 2 "genre 13" keeps 13 as the disc's code.
    if (words.size() > rest && ParseInteger(words[1], n)) {
        if (!edit.Track(words[1], track))
            return false;
        // With the number gone, the caller finds its arguments at the same positions for a track
        // and for the disc.
        words.erase(words.begin() + 1);
    }
    return true;
}

bool SetText(LayoutEdit& edit, Words& words)
{
    TrackPtr track;
    if (!OptionalTrack(edit, words, 3, track))
        return false;
    if (words.size() < 3)
        return edit.Usage("expected text [N] FIELD TEXT");
    const auto field = std::find(std::begin(kFieldNames), std::end(kFieldNames), words[1]);
    if (field == std::end(kFieldNames))
        return edit.Usage("unknown field \"" + words[1] + "\"");
    // The distance from the start of the list is the id: "artist" stands third, which gives 2.
    const auto id = hbe::CDTextID(field - std::begin(kFieldNames));
    if (track && id == hbe::kCDTextID_MCN)
        return edit.Fail("mcn is the disc's alone");
    // Words after the field are joined with single spaces, so a text of several words needs no
    // quotes: "text title Blue Sky" sets "Blue Sky".
    std::string text = words[2];
    for (size_t i = 3; i < words.size(); ++i)
        text += " " + words[i];
    if (track)
        edit.Layout()->SetTrackProperty(track, id, zvcore::UTF8to16(text));
    else
        edit.Layout()->SetDiscProperty(id, zvcore::UTF8to16(text));
    return true;
}

bool SetGenre(LayoutEdit& edit, Words& words)
{
    TrackPtr track;
    if (!OptionalTrack(edit, words, 2, track))
        return false;
    int64_t code = 0;
    // The range is checked on the 64-bit value, before the cast to uint16_t could wrap it: 65536
    // would otherwise become 0.
    if (words.size() != 2 || !ParseInteger(words[1], code) || code < 0 || code > 65535)
        return edit.Usage("expected genre [N] CODE (0 to 65535)");
    if (track)
        edit.Layout()->SetTrackGenreCode(track, uint16_t(code));
    else
        edit.Layout()->SetDiscGenreCode(uint16_t(code));
    return true;
}

bool SetPause(LayoutEdit& edit, Words& words)
{
    TrackPtr track;
    int64_t pause = 0;
    if (words.size() != 3)
        return edit.Usage("expected pause N TIME");
    if (!edit.Track(words[1], track))
        return false;
    if (!ParseTime(words[2], kCDRate, pause) || pause < 0)
        return edit.Fail("a pause is a time of 0 or more");
    // The layout keeps whole CD frames.
    pause = hbe::CDSequence::RoundPauseToFrames(pause);
    edit.Layout()->SetTrackPause(track, pause);
    // The pause is read back from the track to learn whether the layout took it.
    return track->GetPause() == pause || edit.Fail("the layout cannot take that pause");
}

/// The tracks numbered by words[1...]; "all" alone when `allowAll`.
bool Tracks(LayoutEdit& edit, const Words& words, std::vector<TrackPtr>& tracks)
{
    for (size_t i = 1; i < words.size(); ++i) {
        TrackPtr track;
        if (!edit.Track(words[i], track))
            return false;
        // Numbers become track pointers before anything is changed, so in "remove 1 2" both refer
        // to the order before the removal, and one bad number stops the verb with the layout
        // untouched.
        tracks.push_back(track);
    }
    return true;
}

bool MoveTracks(LayoutEdit& edit, Words& words)
{
    int index = -1;
    // Has to be found before Position runs, because that call erases the word.
    bool hasTarget = std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.rfind("to=", 0) == 0; });
    if (!edit.Position(words, "to", index))
        return false;
    std::vector<TrackPtr> tracks;
    if (!hasTarget || words.size() < 2)
        return edit.Usage("expected move N... to=N");
    if (!Tracks(edit, words, tracks))
        return false;
    // "move 3 4 to=1" arrives here as the third and fourth tracks with index 0.
    edit.Layout()->MoveCDTracks(tracks, index);
    return true;
}

bool RemoveTracks(LayoutEdit& edit, Words& words)
{
    if (words.size() < 2)
        return edit.Usage("expected remove N...|all");
    // "all" counts only as the sole argument; next to other words it is read as a track number and
    // fails.
    if (words.size() == 2 && words[1] == "all") {
        edit.Layout()->RemoveAllCDTracks();
        return true;
    }
    std::vector<TrackPtr> tracks;
    if (!Tracks(edit, words, tracks))
        return false;
    edit.Layout()->RemoveCDTracks(tracks);
    return true;
}

// Reports the layout's own checks and succeeds even when a limit is exceeded; BurnLayout is where
// an exceeded limit becomes a failure.
bool Limits(LayoutEdit& edit, Words& words)
{
    if (words.size() != 1)
        return edit.Usage("expected limits");
    const auto& layout = edit.Layout();
    edit.Out() << u"  tracks " << edit.Sequence()->GetCDTrackCount() << u" (99 at most: "
               << (layout->ExceedsTrackCount() ? u"exceeded" : u"ok") << u"), 78 minutes: "
               << (layout->IsBeyond78Min() ? u"beyond" : u"within") << u", disc: "
               << (layout->ExceedsLimit() ? u"exceeded" : u"ok") << zvcore::endl;
    return true;
}

bool SaveLayout(LayoutEdit& edit, Words& words)
{
    if (words.size() != 2)
        return edit.Usage("expected save PATH");
    // The path returned here, not the word as typed, is what gets saved to and printed, since an
    // extension may have been added. Empty means the name is not acceptable for a layout.
    const zvcore::UTF16String path = app::CDDocument::LayoutFilePath(zvcore::UTF8to16(words[1]));
    if (path.empty())
        return edit.Fail("a CD layout is saved as a .hvcd file (\"" + words[1] + "\" has another extension or no name)");
    const auto operation = edit.Layout()->StartSaveTo(path, false);
    if (!operation)
        return edit.Fail("the layout cannot be saved");
    // The save runs asynchronously, so its status is final only after the queue has been pumped
    // until idle.
    Settle();
    if (operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return edit.Fail("the layout was not saved: " + zvcore::UTF16to8(operation->GetOperationError().GetErrorText()));
    edit.Out() << u"  saved \"" << path << u"\"" << zvcore::endl;
    return true;
}

/// The number of tracks a copy's table of contents lists, -1 when the copy is not finished.
int FinishedTracks(const std::string& copy)
{
    // A file that cannot be opened yields no lines, so a missing table of contents also gives -1.
    std::ifstream toc(copy + "/" + hbe::ImageWritableCDDevice::kTableOfContentsName);
    bool finished = false;
    int tracks = 0;
    for (std::string line; std::getline(toc, line);) {
        finished = finished || line == "STATUS finished";
        // Both parts are required: a line that begins with "TRACK " but names no file is not
        // counted.
        if (line.rfind("TRACK ", 0) == 0 && line.find(" FILE ") != std::string::npos)
            ++tracks;
    }
    return finished ? tracks : -1;
}

// Checks the layout and then the drive before starting, so that each obstacle gets its own
// message. The burn then alternates between settling and answering the prompt for the next disc
// until no such prompt is left.
bool BurnLayout(LayoutEdit& edit, Words& words)
{
    int64_t copies = 1;
    for (auto it = words.begin(); it != words.end(); ++it)
        if (it->rfind("copies=", 0) == 0) {
            if (!ParseInteger(it->substr(7), copies) || copies < 1 || copies > 99)
                return edit.Usage("copies= takes a number from 1 to 99");
            // Removed so that the folder is the one word left after the verb; the loop stops
            // because the iterator is no longer valid.
            words.erase(it);
            break;
        }
    if (words.size() != 2)
        return edit.Usage("expected burn FOLDER [copies=N]");
    const auto& layout = edit.Layout();
    const auto sequence = edit.Sequence();
    if (!sequence->HasTracks())
        return edit.Fail("the layout has no tracks");
    if (layout->ExceedsLimit())
        return edit.Fail("the layout holds more than a disc takes (99 tracks, 80 minutes)");
    if (layout->IsBusy())
        return edit.Fail("the layout is busy");
    if (!layout->CanBurnAudioToCD())
        return edit.Fail("a track is shorter than an audio CD takes (4 seconds at least)");
    boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(words[1]));
    zvcore::UTF16String why;
    if (!drive->CanUseFolder(&why))
        return edit.Fail(zvcore::UTF16to8(why));
    drive->SetNumberOfCopies(unsigned(copies));
    if (drive->GetDeviceState() != hbe::kDeviceState_ReadyToWrite)
        return edit.Fail("the drive cannot write into \"" + words[1] + "\"");
    layout->BurnAudioToCD(drive);
    // Index of the first copy not yet announced. It lives outside the loop so that a later round
    // does not print earlier copies again.
    size_t reported = 0;
    for (;;) {
        Settle();
        const std::vector<std::string> folders = drive->GetCopyFolders();
        for (; reported < folders.size(); ++reported) {
            const int tracks = FinishedTracks(folders[reported]);
            // Stops at the first unfinished copy without advancing, so it is looked at again after
            // the next round.
            if (tracks < 0)
                break;
            edit.Out() << u"Burned " << tracks << (tracks == 1 ? u" track into \"" : u" tracks into \"")
                       << zvcore::UTF8to16(folders[reported]) << u"\"" << zvcore::endl;
        }
        // An alert with OK and Cancel is taken as the request for another disc; no alert, or one
        // of another kind, ends the loop. With copies=2, the first round reports one folder and
        // meets the prompt, the second reports the other and leaves.
        const bool nextDisc = !layout->GetAlertMessage().empty() && layout->IsAlertOKCancel();
        if (!nextDisc)
            break;
        // The next blank disc goes in, and the prompt is answered with OK.
        drive->InsertBlankMedia();
        layout->ClearAlert(false);
    }
    const std::string message = zvcore::UTF16to8(layout->GetAlertMessage());
    if (!message.empty())
        layout->ClearAlert(false);
    // Success requires as many announced copies as were asked for, so a run that stops after one
    // of two fails although the first was printed.
    if (reported < size_t(copies)) {
        const std::vector<std::string> folders = drive->GetCopyFolders();
        return edit.Fail(folders.empty() ? std::string("the burn wrote no copy") : "the burn wrote no finished copy");
    }
    return true;
}

// Serves both verbs; the verb word itself picks the direction.
bool UndoOrRedo(LayoutEdit& edit, Words& words)
{
    const auto undoer = edit.Layout()->GetUndoer();
    const bool undo = words[0] == "undo";
    if (words.size() != 1)
        return edit.Usage("expected " + words[0]);
    if (!undoer || !(undo ? undoer->Undo() : undoer->Redo()))
        return edit.Fail(std::string("there is nothing to ") + (undo ? "undo" : "redo"));
    return true;
}

// The dispatcher and the help text both read this table, so a new verb needs just a function and a
// row. Row order is the order of the help lines.
const LayoutVerb kLayoutVerbs[] = {
    {"new", "new (a new layout, made active)", false, NewLayout},
    {"add", "add NAME... [at=N] (whole-file tracks of open waveform documents)", true, AddDocuments},
    {"add-markers", "add-markers NAME [MARKER...] [at=N] (its CD-track markers, all or by name)", true, AddMarkers},
    {"tracks", "tracks (N \"title\" start length pause \"source\", samples at 44,100 Hz)", true, ListTracks},
    {"text", "text [N] mcn|title|artist|songwriter|composer|arranger|message|isrc|genre TEXT (disc without N)",
     true, SetText},
    {"genre", "genre [N] CODE (disc without N)", true, SetGenre},
    {"pause", "pause N TIME (samples at 44,100 Hz when bare; kept in whole CD frames, 1/75 s)", true, SetPause},
    {"move", "move N... to=N", true, MoveTracks},
    {"remove", "remove N...|all", true, RemoveTracks},
    {"limits", "limits (track count, 78 minutes, disc)", true, Limits},
    {"burn", "burn FOLDER [copies=N] (on a drive writing disc images into FOLDER, made in a folder that exists)", true,
     BurnLayout},
    {"save", "save PATH (the layout file: .hvcd, added when PATH has no extension; the layout takes it as its file)",
     true, SaveLayout},
    {"undo", "undo", true, UndoOrRedo},
    {"redo", "redo", true, UndoOrRedo},
};

// Prints nothing when there is no layout, as after a line that failed for that reason. The newest
// entry is the action that undo would take back, or empty quotes when there is none.
void PrintState(LayoutEdit& edit, zvcore::UTF16OutputStream& out)
{
    const auto sequence = edit.Sequence();
    if (!sequence)
        return;
    const auto undoer = edit.Layout()->GetUndoer();
    const auto newest = undoer ? undoer->CouldUndoAction() : nullptr;
    out << u"  tracks " << sequence->GetCDTrackCount() << u", length " << static_cast<long long>(sequence->GetDuration())
        << u" (" << zvcore::UTF8to16(Clock(sequence->GetDuration(), kCDRate)) << u"), newest entry \""
        << (newest ? newest->GetActionString() : zvcore::UTF16String()) << u"\"" << zvcore::endl;
}

bool RunCDLayoutEdit(const std::string& line, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err)
{
    Words words = SplitWords(line);
    // The layout the user opened or made last; the transport and the verbs that ask for the
    // active document act on it.
    const LayoutPtr layout = UserLayout();
    Activate(layout);
    LayoutEdit edit(layout, line, out, err);
    const LayoutVerb* verb = nullptr;
    for (const LayoutVerb& row : kLayoutVerbs)
        if (!words.empty() && words[0] == row.name)
            verb = &row;
    bool ok = false;
    if (words.empty())
        ok = edit.Usage("no verb");
    else if (!verb)
        ok = edit.Usage("unknown verb");
    else if (verb->needsLayout && !edit.Sequence())
        ok = edit.Fail("no CD layout is open (use --open FILE, or make one with new)");
    else
        ok = verb->run(edit, words);
    // Runs after failures too, so work a verb has started ends before the state is printed and the
    // next line begins.
    Settle();
    if (!IsQuiet())
        PrintState(edit, out);
    out.Flush();
    return ok;
}

} // namespace

bool RunCDLayoutEdits(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out,
                      zvcore::UTF16OutputStream& err, bool keepGoing)
{
    // What a verb prints goes to the stream RunLines passes in, while failure lines go to `err`,
    // captured from the caller.
    return RunLines("CD layout", lines, out, keepGoing, [&err](const std::string& line, zvcore::UTF16OutputStream& held) {
        return RunCDLayoutEdit(line, held, err);
    });
}

std::vector<std::string> CDLayoutVerbForms()
{
    std::vector<std::string> forms;
    for (const LayoutVerb& verb : kLayoutVerbs)
        forms.emplace_back(verb.form);
    return forms;
}

} // namespace hvhost
