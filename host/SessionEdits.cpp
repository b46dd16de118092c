/*
 * Runs text lines as commands on the multitrack session the user last opened or made, and reports
 * the result on the given streams. A line enters through RunSessionEdit or RunSessionEdits, is
 * split into words, and goes either to the transport or to the function its row in kSessionVerbs
 * names. That function gets a SessionEdit, which carries the session, the streams and the failure
 * state for one line; a verb that opens or makes a session puts it there, so that the later steps
 * act on it. Around the verb, RunSessionLine waits for pending work, takes the line's history
 * entries back if its audio could not be converted, updates the pre-renders and prints a state
 * line.
 */
#include "SessionEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "Document/OpenDocumentAction.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "RackEdits.h"
#include "SessionClipEdits.h"
#include "SessionDragEdits.h"
#include "SessionAlignEdits.h"
#include "SessionRemixEdits.h"
#include "SessionBounceEdits.h"
#include "SessionMixdownEdits.h"
#include "SessionGroupEdits.h"
#include "SessionSelectEdits.h"
#include "SessionInsertEdits.h"
#include "SessionRecordEdits.h"
#include "SessionClipboardEdits.h"
#include "SessionRippleEdits.h"
#include "SessionSplitEdits.h"
#include "SessionSpotEdits.h"
#include "SessionAssetEdits.h"
#include "SessionInterchangeEdits.h"
#include "SessionFileEdits.h"
#include "SessionLoudnessEdits.h"
#include "SessionPanelEdits.h"
#include "SessionTonewiseEdits.h"
#include "SessionSnapshotEdits.h"
#include "SessionRebuildEdits.h"
#include "SessionEditSupport.h"
#include "SessionGainEdits.h"
#include "EffectParameters.h"
#include "LineRunner.h"
#include "UserDocuments.h"
#include "SessionHost/SessionHost.h"
#include "SessionTrackEdits.h"
#include "StretchEdits.h"
#include "TransportEdits.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PreRenderState.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvundo/Action.h"

namespace hvhost {

namespace {

using SessionPtr = SessionEdit::SessionPtr;
using TrackPtr = SessionEdit::TrackPtr;
using ClipPtr = SessionEdit::ClipPtr;

// The text goes in unescaped, so a quote mark inside a name appears as it is and a reader of the
// output cannot rely on the next quote ending the name.
std::string Quoted(const zvcore::UTF16String& text) { return "\"" + zvcore::UTF16to8(text) + "\""; }

// Shared by the two places in RunSessionLine that refuse a line without a session: the transport's
// verbs and the table's rows with needsSession set.
const char kNoSession[] = "no multitrack session is open (use --open FILE, or make one with new)";

// --- verbs

bool NewSession(SessionEdit& edit, const Words& words)
{
    // Checks the whole line before anything is made, and hands the session to the document manager
    // only once it has a sequence, so a refused line leaves no half-made document among the open
    // ones.
    int64_t rate = 0;
    std::map<std::string, std::string> options;
    // Verb, path, rate and layout make four words; the options begin at index 4. The size test
    // comes first because words[2] is read in the same condition.
    if (words.size() < 4 || !ParseInteger(words[2], rate))
        return edit.Usage();
    // Options has already said what is wrong when it returns false, so a second message here would
    // only repeat the failure.
    if (!edit.Options(words, 4, {"tracks"}, options))
        return false;
    // The range also keeps the later narrowing of the 64-bit rate to int from losing anything.
    if (rate < 1 || rate > 768000)
        return edit.Fail("the rate must be 1 to 768000 samples a second");
    // The keys are the layout words a line may use, matched exactly; a new layout needs an entry
    // here and a mention in the verb's form in kSessionVerbs.
    const std::map<std::string, zvmediatypes::AudioChannelLayout> layouts = {
        {"mono", zvmediatypes::CreateMonoChannelLayout()},
        {"stereo", zvmediatypes::CreateStereoChannelLayout()},
        {"5.1", zvmediatypes::CreateBroadcast51ChannelLayout()},
    };
    const auto layout = layouts.find(words[3]);
    const auto tracks = options.find("tracks");
    // Leaving the option out means the same as tracks=default. Only tracks=none turns the default
    // tracks off; any other value is a usage error below.
    const bool defaultTracks = tracks == options.end() || tracks->second == "default";
    if (layout == layouts.end() || (tracks != options.end() && !defaultTracks && tracks->second != "none"))
        return edit.Usage();
    // The overload with an error code is used so that a path that cannot be resolved fails the
    // line with a message instead of throwing out of the verb.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(words[1], error);
    if (error)
        return edit.Fail("the path " + words[1] + " cannot be used: " + error.message());
    const SessionPtr session = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(zvcore::UTF8to16(path.string())), int(rate), layout->second, defaultTracks);
    // CreateNew hands back a document even when the rate and layout give no time line, so the
    // missing sequence is the sign of failure. This must be tested before the document is
    // registered.
    if (!session->GetMultitrackSequence())
        return edit.Fail("no session can be made in that rate and layout");
    // The document is added to the manager first and made active after, since the active document
    // is one of those the manager holds.
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({session});
    manager.SetActiveDocument(session);
    // From here on RunSessionLine works with the new session: its failures, pre-renders and state
    // line are the ones looked at, while the history of the session before it is left alone.
    edit.SetSession(session);
    return true;
}

/// `use NAME`: the open session listed as NAME (with or without its extension) becomes the active
/// one, so that the later lines act on it (a session --recover brought back under a name of its
/// own, say).
bool UseSession(SessionEdit& edit, const Words& words)
{
    // Looks through the open documents in the manager's order and takes the first whose name fits,
    // so two sessions that share a plain name are told apart only by their unique names.
    if (words.size() < 2)
        return edit.Usage();
    // SplitWords has cut a name with spaces apart, so the words are joined again with one space
    // between them: the line use My Mix 2 looks for "My Mix 2".
    std::string name = words[1];
    for (size_t i = 2; i < words.size(); ++i)
        name += " " + words[i];
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
        // The manager also holds documents that are not sessions; the cast gives null for those,
        // the asset is then null too, and the loop passes over them.
        const SessionPtr session(dynamic_cast<app::MultitrackDocument*>(it->get()));
        const boost::intrusive_ptr<app::Asset> asset = session ? session->GetAsset() : nullptr;
        if (!asset)
            continue;
        // The unique name with its extension is kept in a variable because it is also what the
        // line prints, whichever of the three names matched.
        const std::string listed = zvcore::UTF16to8(manager.GetUniqueDisplayName(*it, true));
        // A session fits if any of three names equals the one given: its unique name with or
        // without the extension, or its asset's own display name. The comparison is exact,
        // including upper and lower case.
        if (listed != name && zvcore::UTF16to8(asset->GetDisplayName(false)) != name &&
            zvcore::UTF16to8(manager.GetUniqueDisplayName(*it, false)) != name)
            continue;
        manager.SetActiveDocument(session);
        // The lines after this one act on it too: it becomes the newest of the user's sessions.
        NoteUserDocument(session);
        edit.SetSession(session);
        edit.Out() << u"  active " << zvcore::UTF8to16(Quoted(zvcore::UTF8to16(listed))) << zvcore::endl;
        return true;
    }
    // Reached only when no document matched; the active document and the session of this line are
    // then unchanged.
    return edit.Fail("no open session is named \"" + name + "\"");
}

// The listing itself is made by SessionEdit; here only stray words are refused, so that a mistyped
// line does not pass for a plain listing.
bool ListTracks(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    edit.PrintTrackDetails();
    return true;
}

/// The clip's fades that are there, and its crossfade partners.
void PrintFades(SessionEdit& edit, const hbe::AudioClip& clip, const std::map<const hbe::Clip*, std::u16string>& names)
{
    // Prints one side's crossfade partner by its "T:C" name. A partner that is not among the clips
    // of the listed rows has no such name and shows as "elsewhere".
    auto partner = [&](const char16_t* side, const boost::intrusive_ptr<hbe::AudioClip>& other) {
        if (!other)
            return;
        // The names are keyed by base class pointer, and the audio clip's pointer converts to that
        // base for the search, so both sides compare the same address.
        const auto found = names.find(other.get());
        edit.Out() << side << (found == names.end() ? std::u16string(u"elsewhere") : found->second);
    };
    // The fade parameters are read only when the clip says it has that fade. Both ends are printed
    // as offsets, in the form begin..end.
    if (clip.HasFadeIn())
        edit.Out() << u" fade-in " << static_cast<long long>(clip.GetFadeInParams().beginOffset) << u".."
                   << static_cast<long long>(clip.GetFadeInParams().endOffset);
    if (clip.HasFadeOut())
        edit.Out() << u" fade-out " << static_cast<long long>(clip.GetFadeOutParams().beginOffset) << u".."
                   << static_cast<long long>(clip.GetFadeOutParams().endOffset);
    partner(u" head ", clip.GetHeadCrossfadeClip());
    partner(u" tail ", clip.GetTailCrossfadeClip());
}

// Goes over the rows twice: once to give each clip its name, once to print. A clip's crossfade
// partner can come later in the listing, as when 1:1 fades into 1:2, and its name must be known by
// then.
bool ListClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const auto selection = edit.Session()->GetClipSelectionManager();
    // Crossfade partners are named as the clips are.
    std::map<const hbe::Clip*, std::u16string> names;
    // Counts rows in the same way as the printing loop below. The two must stay in step, or a
    // partner would be shown under a name that ClipNamed resolves to another clip.
    int named = 0;
    for (const TrackPtr& track : edit.Rows()) {
        ++named;
        // Clips count anew in each row, while the row number rises even for a row without clips:
        // with an empty second row, the first clip of the third is still 3:1.
        int index = 0;
        for (const ClipPtr& clip : SessionEdit::ClipsOf(track))
            names[clip.get()] = zvcore::UTF8to16(std::to_string(named) + ":" + std::to_string(++index));
    }
    int row = 0;
    for (const TrackPtr& track : edit.Rows()) {
        ++row;
        int index = 0;
        for (const ClipPtr& clip : SessionEdit::ClipsOf(track)) {
            edit.Out() << u"  " << row << u":" << ++index << u" " << Quoted(clip->GetName()) << u" start "
                       << static_cast<long long>(clip->GetStartTime()) << u" end "
                       << static_cast<long long>(clip->GetEndTime()) << StretchOfClip(*clip)
                       << (selection->IsSelected(clip) ? u" selected" : u"");
            // Filled in by GetGroupFromClip, and read only when that call says the clip belongs to
            // a group.
            boost::intrusive_ptr<app::ClipGroup> group;
            if (edit.Session()->GetGroupFromClip(clip, group))
                edit.Out() << u" group " << Quoted(group->GetName());
            // Gain and fades exist only on audio clips; any other kind of clip ends its line after
            // the group.
            if (const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip.get())) {
                // The clip gain, when it is not unity.
                if (const float gain = audio->GetVolumeComp()->GetParam(hbe::AudioGainComp::kVolume); gain != 1.0f) {
                    // Large enough for the label, the sign and two decimals over the range a float
                    // gain can give; snprintf would cut off a longer text rather than overrun the
                    // array.
                    char text[32];
                    // The gain is a linear factor, shown in decibels: 0.5 gives 20 * log10(0.5),
                    // printed as -6.02 dB, and 2.0 gives +6.02 dB. The floor of 1e-15 keeps a gain
                    // of zero from becoming minus infinity; it prints as -300.00 dB.
                    std::snprintf(text, sizeof text, " gain %+.2f dB", 20.0 * std::log10(std::max(double(gain), 1e-15)));
                    edit.Out() << zvcore::UTF8to16(text);
                }
                PrintFades(edit, *audio, names);
            }
            edit.Out() << zvcore::endl;
        }
    }
    return true;
}

// Resolves the rows first and changes the selection last, so a line with one bad row fails with
// the old selection intact.
bool SelectTracks(SessionEdit& edit, const Words& words)
{
    std::vector<TrackPtr> tracks;
    for (size_t i = 1; i < words.size(); ++i) {
        // TrackOfRow has already reported the word it could not resolve, so null only has to end
        // the verb.
        const TrackPtr track = edit.TrackOfRow(words[i]);
        if (!track)
            return false;
        tracks.push_back(track);
    }
    // The named tracks take the place of the old selection instead of adding to it; with no row
    // named the list is empty and the old selection is replaced by nothing.
    edit.Session()->GetTrackSelectionManager()->ReplaceSelection(tracks, true);
    return true;
}

// Works as SelectTracks does, with "T:C" names: one name that does not resolve stops the line
// before the selection is touched.
bool SelectClips(SessionEdit& edit, const Words& words)
{
    std::vector<ClipPtr> clips;
    for (size_t i = 1; i < words.size(); ++i) {
        const ClipPtr clip = edit.ClipNamed(words[i]);
        if (!clip)
            return false;
        clips.push_back(clip);
    }
    // The list replaces the selection as a whole, so clips selected earlier that are not named
    // again are dropped; with no names the list is empty.
    edit.Session()->GetClipSelectionManager()->ReplaceSelection(clips, true);
    return true;
}

// The second word is a length, not an end: start 1000 with length 500 covers the samples from 1000
// up to 1500.
bool SelectTime(SessionEdit& edit, const Words& words)
{
    int64_t start = 0, length = 0;
    // The order matters: the word count guards the indexing, and each time is compared with zero
    // only after it has been parsed. A length of zero is accepted, a negative start or length is
    // not.
    if (words.size() != 3 || !edit.Time(words[1], start) || !edit.Time(words[2], length) || start < 0 ||
        length < 0)
        return edit.Usage();
    edit.Session()->SetTimeSelection(start, length, app::kCTISync_Always, true);
    return true;
}

// With a time it moves the play position, without one it only reports it; both ways print the
// position at the end.
bool PlayPosition(SessionEdit& edit, const Words& words)
{
    int64_t position = 0;
    // The time is parsed inside the test, only when there is a second word, so position holds a
    // valid value by the time it is used for the move.
    if (words.size() > 2 || (words.size() == 2 && (!edit.Time(words[1], position) || position < 0)))
        return edit.Usage();
    if (words.size() == 2)
        edit.Session()->MoveCTITo(position, false, true);
    // Read back from the session rather than echoed from the line, so the output shows where the
    // position really ended up.
    edit.Out() << u"  play position " << static_cast<long long>(edit.Session()->GetPlayPosition()) << zvcore::endl;
    return true;
}

/// Reports lacking disk space for pre-renders; a folder that cannot be made fails the line.
bool UpdatePreRenders(SessionEdit& edit)
{
    // RunSessionLine calls this after every line, also one that failed or ran without a session,
    // so a missing session counts as success here.
    const SessionPtr& session = edit.Session();
    if (!session)
        return true;
    // The session fills this in with the bytes it lacks; anything above zero is taken as a failure
    // below.
    int64_t missing = 0;
    try {
        session->UpdateTrackPreRenders(missing);
    } catch (const zvcore::filesupport::dir_exception& error) {
        // Only the folder's exception is caught and turned into a failed line; other exceptions
        // pass on to the caller.
        return edit.Fail(std::string("the rendered files folder cannot be made: ") + error.what());
    }
    if (missing > 0)
        return edit.Fail("pre-render: " + std::to_string(missing) + " bytes are missing on the disk");
    return true;
}

// Switches one track's pre-rendering. "on" also renders at once, while UpdatePreRenders at the end
// of each line only serves tracks that have been quiet long enough.
bool PreRender(SessionEdit& edit, const Words& words)
{
    if (words.size() != 3 || (words[2] != "on" && words[2] != "off"))
        return edit.Usage();
    const TrackPtr row = edit.TrackOfRow(words[1]);
    if (!row)
        return false;
    // Rows also include tracks that hold no clips, such as the master, and only a clip track can
    // be pre-rendered; the cast sorts the others out and the line then fails by name.
    const boost::intrusive_ptr<hbe::AudioClipTrack> track(dynamic_cast<hbe::AudioClipTrack*>(row.get()));
    if (!track)
        return edit.Fail("row " + words[1] + " is not a clip track");
    const SessionPtr& session = edit.Session();
    int64_t missing = 0;
    if (words[2] == "on") {
        // The mode is requested before the render is asked for, so the track is already in
        // pre-render mode when PreRenderTrack runs.
        track->GetPreRenderState()->RequestSetMode(true);
        // Asked for now: no waiting for the track to be quiet.
        try {
            session->PreRenderTrack(track, missing);
        } catch (const zvcore::filesupport::dir_exception& error) {
            return edit.Fail(std::string("the rendered files folder cannot be made: ") + error.what());
        }
        if (missing > 0)
            return edit.Fail("pre-render: " + std::to_string(missing) + " bytes are missing on the disk");
        // Waits for the render to finish, so that the file read below is the one just made.
        Settle();
    } else {
        // Switching the mode off and dropping the rendered file are two steps; the mode goes
        // first, so the track no longer asks for a render when its file is cleared.
        track->GetPreRenderState()->RequestSetMode(false);
        session->ClearPreRenderedTrack(track);
    }
    // File and mode are read back from the track, so the printed line shows its state rather than
    // the word that was given. A track without a rendered file prints the mode alone.
    const auto file = track->GetPreRenderedFile();
    edit.Out() << u"  pre-render " << zvcore::UTF8to16(words[1]) << u" "
               << (track->GetPreRenderState()->GetMode() ? u"on" : u"off");
    if (file)
        edit.Out() << u" " << Quoted(file->GetVirtualFilename());
    edit.Out() << zvcore::endl;
    return true;
}

/// Each clip's source: the document it plays, the file an offline clip remembers, or none.
bool Links(SessionEdit& edit, const Words& words)
{
    // Clips are numbered here as ListClips numbers them, so a name from this listing can be given
    // to the verbs that take a "T:C".
    if (words.size() != 1)
        return edit.Usage();
    const SessionPtr& session = edit.Session();
    // Collected once for the session and then searched clip by clip; it gives the remembered file
    // of clips whose document is not there.
    std::map<app::MultitrackDocument::ClipPtr, boost::intrusive_ptr<app::AssetSpecifier>> offline;
    session->GetClipToOfflineSpecifierMap(offline);
    int row = 0;
    for (const TrackPtr& track : edit.Rows()) {
        ++row;
        int index = 0;
        for (const ClipPtr& clip : SessionEdit::ClipsOf(track)) {
            edit.Out() << u"  " << row << u":" << ++index;
            const boost::intrusive_ptr<app::Document> document = session->GetDocumentForClip(clip);
            const boost::intrusive_ptr<app::Asset> asset = document ? document->GetAsset() : nullptr;
            const auto remembered = offline.find(clip);
            // The order sets which source wins. An open document comes before a remembered file;
            // its path is used if it has one, otherwise its display name, as for a document that
            // has no file. Only a clip without a document's asset is looked up as offline, and
            // "none" is left for the rest.
            if (asset && asset->GetAssetSpecifier() && asset->GetAssetSpecifier()->HasPath())
                edit.Out() << u" document " << Quoted(asset->GetAssetSpecifier()->GetPath());
            else if (asset)
                edit.Out() << u" document " << Quoted(asset->GetDisplayName(true));
            else if (remembered != offline.end() && remembered->second)
                edit.Out() << u" offline " << Quoted(remembered->second->GetPath());
            else
                edit.Out() << u" none";
            edit.Out() << zvcore::endl;
        }
    }
    return true;
}

bool CanMerge(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    // The answer is printed as its integer value, so a script reading it depends on the numbers
    // CanMergeClips returns.
    edit.Out() << u"  can-merge " << static_cast<int>(edit.Session()->CanMergeClips()) << zvcore::endl;
    return true;
}

// Both numbers are plain integers read with ParseInteger, not the time words other verbs accept,
// and the second is the end of the range, not its length.
bool HasAudio(SessionEdit& edit, const Words& words)
{
    int64_t start = 0, end = 0;
    if (words.size() != 3 || !ParseInteger(words[1], start) || !ParseInteger(words[2], end))
        return edit.Usage();
    const bool sounds = edit.Session()->HasAudioData(start, end);
    edit.Out() << u"  has-audio " << (sounds ? 1 : 0) << u" start " << static_cast<long long>(start) << u" end "
               << static_cast<long long>(end) << zvcore::endl;
    return true;
}

// Serves both the undo and the redo row of the table; words[0] tells which, and is also the word
// used in the failure message.
bool UndoOrRedo(SessionEdit& edit, const Words& words)
{
    const std::string& verb = words[0];
    if (words.size() != 1)
        return edit.Usage();
    const boost::intrusive_ptr<app::MultiUndoer> undoer = edit.Session()->GetUndoer();
    const bool undo = verb == "undo";
    // Only looks at the action that would be next, without running it. A session without an undoer
    // gives null, which ends in the same "nothing to" failure as an empty history.
    const boost::intrusive_ptr<zvundo::Action> next =
        !undoer ? nullptr : undo ? undoer->CouldUndoAction() : undoer->CouldRedoAction();
    // The document's open entry is no edit of the user's: there is nothing before it to go back to.
    const bool can = next && !dynamic_cast<const app::OpenDocumentAction*>(next.get());
    // The action is run inside the test, and only if there is one that may be run, so a refused or
    // failed step leaves by the same message.
    if (!can || !(undo ? undoer->Undo() : undoer->Redo()))
        return edit.Fail("nothing to " + verb);
    Settle();
    return true;
}

/// Like soxi, for a session: its file, its mix's format, its length and what it holds.
bool Info(SessionEdit& edit, const Words& words)
{
    // Gathers the values first and prints them in one go, so a session without a time line fails
    // before any part of the report is out.
    if (words.size() != 1)
        return edit.Usage();
    const SessionPtr& session = edit.Session();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    if (!sequence)
        return edit.Fail("the session has no time line");
    const hbe::AudioFormat format = sequence->GetAudioFormat();
    const double rate = double(format.GetSampleRate());
    const boost::intrusive_ptr<app::Asset> asset = session->GetAsset();
    // May be null for a session without an asset or specifier; the path line is then printed with
    // empty quotes, so the report keeps the same lines.
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    const boost::intrusive_ptr<hbe::MarkerContainer> markers = session->GetMarkerContainer();
    const std::vector<TrackPtr> rows = edit.Rows();
    // Summed over the same rows that give the track count, so both figures agree with what the
    // tracks and clips verbs list.
    size_t clips = 0;
    for (const TrackPtr& track : rows)
        clips += SessionEdit::ClipsOf(track).size();
    // Two lengths are reported: the document's duration, and the duration of the sequence's
    // content. Each is shown in samples and as a clock time at the session's rate, so 96000
    // samples at 48000 Hz stand for two seconds.
    const int64_t duration = session->GetDuration(), content = sequence->GetContentDuration();
    zvcore::UTF16OutputStream& out = edit.Out();
    out << u"  path \"" << (specifier ? specifier->GetPath() : zvcore::UTF16String()) << u"\"" << zvcore::endl
        << u"  rate " << format.GetSampleRate() << zvcore::endl
        << u"  channels " << format.GetChannelCount() << u" " << zvcore::UTF8to16(LayoutName(format.GetChannelLayout()))
        << zvcore::endl
        << u"  sample-type " << zvcore::UTF8to16(SampleTypeName(session->GetBitDepth())) << zvcore::endl
        << u"  duration " << static_cast<long long>(duration) << u" samples " << zvcore::UTF8to16(Clock(duration, rate))
        << zvcore::endl
        << u"  content " << static_cast<long long>(content) << u" samples " << zvcore::UTF8to16(Clock(content, rate))
        << zvcore::endl
        << u"  tracks " << static_cast<unsigned long long>(rows.size()) << zvcore::endl
        << u"  clips " << static_cast<unsigned long long>(clips) << zvcore::endl
        << u"  markers " << static_cast<unsigned long long>(markers ? markers->GetAllMarkers().size() : 0)
        << zvcore::endl
        << u"  dirty " << (session->IsDirty(app::Document::kDirtyState_Any) ? u"yes" : u"no") << zvcore::endl;
    return true;
}

bool History(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    // Lists undone entries along with the done ones, so the output shows both how far undo has
    // gone and what redo could bring back.
    const boost::intrusive_ptr<app::MultiUndoer> undoer = edit.Session()->GetUndoer();
    if (!undoer)
        return edit.Fail("the session has no history");
    // Counts from 1 in the undoer's own order; the number is only for reading, as no verb here
    // takes it.
    int index = 0;
    for (auto entry = undoer->begin(); entry != undoer->end(); ++entry)
        edit.Out() << u"  " << ++index << ((*entry)->IsDone() ? u" done " : u" undone ")
                   << Quoted((*entry)->GetActionString()) << zvcore::endl;
    return true;
}

/// The extensions of each format, formats apart by ";", extensions by ",".
std::u16string FormatList(const std::vector<app::SessionExtensions>& formats)
{
    // Two formats, one with the extension a and one with b and c, come out as "a;b,c".
    std::u16string text;
    for (const app::SessionExtensions& format : formats) {
        // The separator is written before a format and only when there is text already, so the
        // list neither starts nor ends with ";".
        if (!text.empty())
            text += u";";
        for (size_t i = 0; i < format.extensions.size(); ++i)
            text += (i ? u"," : u"") + format.extensions[i];
    }
    return text;
}

/// One line per session plug-in: the ones the host knows, cached or loaded, in discovery order,
/// then the modules it refused.
bool ListSessionPlugIns(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    app::SessionHost& host = app::SessionHost::Instance();
    std::vector<app::SessionPlugInInfo> plugins;
    host.GetPlugInInfo(plugins);
    // Whether a plug-in is loaded is asked of the host at print time; one that is known but not
    // loaded shows as cached.
    for (const app::SessionPlugInInfo& plugin : plugins)
        edit.Out() << u"  plugin " << plugin.id.AsString() << u" module=" << plugin.moduleName << u" state="
                   << (host.IsLoaded(plugin.id) ? u"loaded" : u"cached") << u" description="
                   << Quoted(plugin.description) << u" inputs=" << FormatList(plugin.inputs) << u" outputs="
                   << FormatList(plugin.outputs) << zvcore::endl;
    // A refused module is known only by its module name, so "-" takes the place of the ID, and the
    // fields for description and formats are left out.
    for (const zvcore::UTF16String& module : host.GetFailedModules())
        edit.Out() << u"  plugin - module=" << module << u" state=failed" << zvcore::endl;
    return true;
}

// Needs no open session, as its row in the table says; it must therefore not touch edit.Session(),
// which can be null here.
bool ListEffects(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    PrintEffects(edit.Out());
    return true;
}

/// The verbs of --session. A later command of the session adds its row here.
const SessionVerb kSessionVerbs[] = {
    {"new", "new PATH RATE mono|stereo|5.1 [tracks=default|none]", false, NewSession},
    {"use", "use NAME (the open session listed as NAME becomes the active one)", false, UseSession},
    // the session plug-ins: ID, module, cached|loaded|failed, description, inputs, outputs
    {"plugins", "plugins", false, ListSessionPlugIns},
    // the effects: ID, name, each parameter's range and unit
    {"effects", "effects (each effect's ID and name, its parameters with their ranges and units)", false, ListEffects},
    // the files a session file lists, found and opened: ID, found PATH|missing, use, document
    {"assets", "assets FILE", false, ListSessionAssets},
    // session files through their plug-ins: the records of one, or one written in another format
    {"read", "read FILE", false, ReadSessionFile},
    {"convert", "convert IN OUT", false, ConvertSessionFile},
    // the open session written: to its file, to another one it then belongs to, or as a copy
    {"save", "save", true, SaveSession},
    {"save-as", "save-as PATH [handler=GUID] [metadata=0|1]", true, SaveSessionAs},
    {"export-copy", "export-copy PATH [handler=GUID]", true, ExportSessionCopy},
    // a copy written with copies of the files it uses, or those files collected into a folder
    {"save-with-media", "save-with-media PATH [rate=HZ] [handles=SECONDS] [skip-inside=1]", true, SaveSessionWithMedia},
    {"collect-media", "collect-media FOLDER [rate=HZ]", true, CollectSessionMedia},
    {"tracks", "tracks", true, ListTracks},
    {"clips", "clips", true, ListClips},
    {"select-tracks", "select-tracks ROW...", true, SelectTracks},
    {"select-clips", "select-clips T:C...", true, SelectClips},
    {"select-time", "select-time START LENGTH", true, SelectTime},
    {"play-position", "play-position [TIME]", true, PlayPosition},
    {"undo", "undo", true, UndoOrRedo},
    {"redo", "redo", true, UndoOrRedo},
    {"history", "history", true, History},
    {"info", "info (path, rate, channels, sample type, length, tracks, clips, markers, dirty state)", true, Info},
    // effects racks
    {"rack-mode", "rack-mode [clip|track]", true, RackMode},
    {"rack-remove", "rack-remove SLOT", true, RackEditOfSession},
    {"rack-move", "rack-move FROM TO", true, RackEditOfSession},
    {"rack-power", "rack-power on|off", true, RackEditOfSession},
    {"slot-power", "slot-power SLOT on|off", true, RackEditOfSession},
    {"racks", "racks (each rack and its effects; \"; latency N\" when they lag)", true, ListRacks},
    {"add-effect",
     "add-effect ID|NAME [PARAMETER=VALUE...] (as effects lists them; VALUE bare is normalised, 0 to 1, or has its "
     "unit: -6dB, 12ms)",
     true, AddEffect},
    {"automation", "automation ROW off|read|write|latch|touch", true, Automation},
    // clips
    {"add-clip", "add-clip FILE [track=ROW] [at=TIME]", true, AddClip},
    // inserting media and the insertion checks
    {"insert", "insert FILE... [at=TIME] [track=ROW] [sequential] [from-selection] [bwf]", true, Insert},
    {"insert-check", "insert-check FILE...", true, InsertCheck},
    {"add-track-check", "add-track-check mono|stereo|5.1|quad", true, AddTrackCheck},
    {"move-clip", "move-clip T:C TIME [track=ROW]", true, MoveClip},
    // clip groups
    {"group", "group [T:C...]", true, GroupClips},
    {"ungroup", "ungroup", true, UngroupClips},
    {"ungroup-focus", "ungroup-focus", true, UngroupFocusClip},
    // clip selection and clip properties
    {"select-all", "select-all", true, SelectAllClips},
    {"select-track-clips", "select-track-clips [all|from]", true, SelectTrackClips},
    {"select-session", "select-session [from|before]", true, SelectSessionClips},
    {"select-next", "select-next", true, SelectNextClip},
    {"toggle-track-clips", "toggle-track-clips ROW", true, ToggleTrackClips},
    {"lock", "lock on|off", true, SwitchClips},
    // "loop" is the transport's looped playback
    {"loop-clips", "loop-clips on|off", true, SwitchClips},
    {"mute", "mute on|off", true, SwitchClips},
    {"rename", "rename T:C NAME", true, RenameClip},
    {"clip-hue", "clip-hue HUE", true, SetClipsHue},
    {"dismiss-warnings", "dismiss-warnings", true, DismissClipWarnings},
    // unique clips
    {"make-unique", "make-unique T:C...", true, MakeUnique},
    // splitting, razoring and removing clips
    {"split", "split [all]", true, SplitClips},
    {"razor", "razor TIME [T:C...] [select]", true, RazorClips},
    {"remove", "remove [T:C...]", true, RemoveClips},
    // the clip clipboard
    {"copy", "copy", true, CopyClips},
    {"cut", "cut", true, CutClips},
    {"paste", "paste", true, PasteClips},
    {"clipboard", "clipboard", true, ListClipboard},
    // clip drags
    {"drag", "drag T:C... DT [rows=N] [copy=1|2]", true, DragClips},
    {"trim-head", "trim-head T:C DT", true, TrimClip},
    {"trim-tail", "trim-tail T:C DT", true, TrimClip},
    {"fade-handle", "fade-handle T:C in|out DT [shape=N]", true, DragFadeHandle},
    {"slip", "slip T:C OFFSET", true, SlipClip},
    // fades and crossfades
    {"crossfade", "crossfade T:C in|out", true, FadeCommand},
    {"fade", "fade T:C in|out [LENGTH] (a tenth of the clip's source without LENGTH)", true, FadeCommand},
    {"remove-fade", "remove-fade T:C in|out", true, FadeCommand},
    {"fade-style", "fade-style T:C in|out log|cos", true, FadeCommand},
    {"fade-link", "fade-link T:C sym|asym", true, FadeCommand},
    {"auto-crossfade", "auto-crossfade T:C on|off", true, FadeCommand},
    // tracks and buses
    {"add-track", "add-track [mono|stereo|5.1] [at=ROW]", true, AddTrackOrBus},
    {"add-bus", "add-bus [mono|stereo|5.1] [at=ROW]", true, AddTrackOrBus},
    {"remove-track", "remove-track [ROW]", true, RemoveTrack},
    {"duplicate-track", "duplicate-track [ROW]", true, DuplicateTrack},
    {"track-hue", "track-hue ROW HUE", true, TrackHue},
    {"route", "route ROW output TRACK_ID|port PORT|input INPUT (-1: none)", true, RouteTrack},
    {"send", "send ROW SEND_INDEX DESTINATION_ID SIDE_CHAIN_SLOT", true, AssignSend},
    {"rename-track", "rename-track ROW NAME", true, RenameTrack},
    // levels, each one history entry
    {"clip-gain", "clip-gain T:C DB (the clip's gain, at most +12 dB)", true, ClipGain},
    {"track-volume", "track-volume ROW DB (the track's fader, at most +12 dB)", true, TrackVolume},
    {"metronome", "metronome on|off", true, Metronome},
    // bounces
    {"bounce", "bounce track|range|clips-in-range|clips", true, Bounce},
    // speech alignment of clips
    {"align", "align T:C T:C [band=PERCENT] [add=1] [out=FILE.wav]", true, AlignClips},
    // music remix of clips
    {"remix", "remix T:C SECONDS [exact=1]", true, RemixClip},
    {"remix-off", "remix-off T:C", true, RemixOff},
    {"remix-split", "remix-split T:C|all", true, RemixSplit},
    // merging clips
    {"merge", "merge [T:C...]", true, Merge},
    // mixdowns
    {"mixdown-new", "mixdown-new all|selection|clips [PATH [EXPORT-WORDS]]", true, MixdownToNewFile},
    {"export-mixdown", "export-mixdown BASE [masters=mono,stereo,5.1] [tracks=NAME,...] [style=all|selection|clips] [EXPORT-WORDS]", true,
     ExportMixdown},
    {"export-track", "export-track ROW|master PATH [EXPORT-WORDS]", true, ExportTrack},
    {"export-stems", "export-stems FOLDER [kind=tracks|buses|master] [layouts=mono,stereo,51] [session=FILE.hvsx] [EXPORT-WORDS]",
     true, ExportStems},
    {"export-video-editor",
     "export-video-editor FOLDER LAUNCH_PATH tracks|buses|master [layouts=mono,stereo,51] [rate=HZ] [open=1]", true,
     ExportForVideoEditor},
    {"export-qenc", "export-qenc WORK_FOLDER DESTINATION PRESET ROW|empty...", true, ExportWithEncoder},
    // clip time-stretch and track pre-renders
    {"stretch", "stretch T:C NEW_LENGTH", true, StretchClip},
    {"stretch-props", "stretch-props T:C off|realtime|rendered polyphonic|monophonic|varispeed RATIO [PITCH]", true,
     StretchProperties},
    {"clear-prerender", "clear-prerender ROW", true, ClearPreRender},
    // track pre-renders
    {"prerender", "prerender ROW on|off", true, PreRender},
    // clips' sources and merging
    {"links", "links", true, Links},
    {"relink", "relink T:C FILE", true, Relink},
    {"video-ref", "video-ref", true, VideoReference},
    {"can-merge", "can-merge", true, CanMerge},
    {"has-audio", "has-audio START END", true, HasAudio},
    // ripple edits and edits of time
    {"ripple-time", "ripple-time START LENGTH [all|clips]", true, RippleTime},
    {"ripple-selection", "ripple-selection [all|clips]", true, RippleSelection},
    {"ripple-gap", "ripple-gap", true, RippleGap},
    {"ripple-clips", "ripple-clips", true, RippleClips},
    {"insert-time", "insert-time POS LENGTH", true, InsertTime},
    {"lift", "lift", true, Lift},
    {"silence", "silence [selected]", true, Silence},
    // channel names, markers, navigation spots and session properties
    {"channels", "channels", true, ListChannels},
    {"markers", "markers", true, ListMarkers},
    {"add-marker", "add-marker START [LENGTH] [NAME...]", true, AddMarker},
    {"spot", "spot next|prev (moves the play position there)", true, GoToSpot},
    {"property", "property KEY [VALUE...]", true, SessionProperty},
    // the session's records
    {"snapshot", "snapshot [ids=keep|zero] [markers=on|off] [prerendered=on|off] [rate=N]", true, Snapshot},
    {"needed-ranges", "needed-ranges [handle=N]", true, NeededRanges},
    {"rebuild", "rebuild (a new session built from this one's records, made active)", true, RebuildSession},
    // the OMF interchange export
    {"omf-preview", "omf-preview [rate=N]", true, OmfPreview},
    {"export-omf", "export-omf FOLDER [format=aiff|wav] [handle=N] [rate=N] [separate=0|1] [whole-files=0|1]", true,
     ExportOmf},
    // clip loudness (NAME: itu rms peak true-peak average perceived atsc ebu; the selected clips
    // when none are named)
    {"measure-loudness", "measure-loudness [T:C...] [type=NAME]", true, MeasureLoudness},
    // the sound panel
    {"mixtype", "mixtype T:C [MODE]", true, MixType},
    {"mixtype-select", "mixtype-select TYPE (0-6 or its name)", true, MixTypeSelect},
    {"panel", "panel T:C|selected SECTION (prints ID NAME NORMALIZED PHYSICAL CODE per parameter)", true, Panel},
    {"panel-set",
     "panel-set T:C|selected SECTION ID|NAME=VALUE... (as panel prints them; VALUE bare is normalised, 0 to 1, or "
     "has its unit: -6dB; one history entry)",
     true, PanelSet},
    {"panel-control", "panel-control T:C EFFECT-ID on|off [remove] | set PARAM=VALUE (normalised)", true, PanelControl},
    {"panel-save", "panel-save T:C NAME (the clip's panel settings kept as the session's configuration NAME)", true,
     PanelSave},
    {"panel-configs", "panel-configs (the session's panel configurations and their settings)", true, PanelConfigs},
    {"panel-apply", "panel-apply NAME T:C...|selected (the configuration's mode and settings, one history entry)", true,
     PanelApply},
    {"match-clip-loudness", "match-clip-loudness [T:C...] type=NAME target=V [tolerance=T] [per-clip=1]", true,
     MatchClipLoudness},
    // punch-in recording ("record" alone is the transport's)
    {"arm", "arm ROW on|off", true, ArmTrack},
    {"record", "record START LENGTH", true, RecordRange},
};

// Sums up the session after a line. Prints nothing when there is none, as after a failed line run
// before any session was opened.
void PrintState(const SessionEdit& edit, zvcore::UTF16OutputStream& out)
{
    const SessionPtr& session = edit.Session();
    if (!session)
        return;
    // Counted over the visible rows, as the tracks and clips verbs count them.
    size_t clips = 0;
    const std::vector<TrackPtr> rows = edit.Rows();
    for (const TrackPtr& track : rows)
        clips += SessionEdit::ClipsOf(track).size();
    const boost::intrusive_ptr<app::MultiUndoer> undoer = session->GetUndoer();
    // The entry an undo would look at next, so after a successful edit this names what the line
    // did. It is empty when there is no history or nothing is done, and may be the document's open
    // entry, which the undo verb refuses.
    const boost::intrusive_ptr<zvundo::Action> newest = undoer ? undoer->CouldUndoAction() : nullptr;
    out << u"  duration " << static_cast<long long>(session->GetDuration()) << u", tracks "
        << static_cast<unsigned long long>(rows.size()) << u" ("
        << static_cast<unsigned long long>(session->GetTrackSelectionManager()->GetSelectionCount())
        << u" selected), clips " << static_cast<unsigned long long>(clips) << u" ("
        << static_cast<unsigned long long>(session->GetClipSelectionManager()->GetSelectionCount())
        << u" selected), selection (" << static_cast<long long>(session->GetSelectionLeft()) << u", "
        << static_cast<long long>(session->GetSelectionLength()) << u"), newest entry \""
        << (newest ? newest->GetActionString() : zvcore::UTF16String()) << u"\"" << zvcore::endl;
}

} // namespace

namespace {

// Runs one line from start to end. The order matters: the history's depth is noted before the verb
// runs, pending work settles before conversion failures are collected, and the state is printed
// only after a possible take-back and the pre-renders, so it shows what the session finally holds.
bool RunSessionLine(const std::string& line, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err)
{
    // May be empty for a blank line; words[0] is therefore read only behind a test for that.
    const Words words = SplitWords(line);
    // The session the user opened or made last; the transport and the verbs that ask for the
    // active document act on it.
    const SessionPtr session = UserSession();
    Activate(session);
    // Made anew for each line, so failures, the verb's form and the session pointer do not carry
    // over. What does carry over is which session is the user's, asked for above.
    SessionEdit edit(session, line, out, err);
    // Where the session's history stood, so that a line whose audio could not be brought into the
    // session's format takes its own entries back.
    const SessionPtr before = edit.Session();
    // Null without a session or without a history; the take-back below is then skipped.
    const boost::intrusive_ptr<app::MultiUndoer> history = before ? before->GetUndoer() : nullptr;
    // The number of entries in effect: those in the history less the level, which counts the
    // undone ones. With 7 entries of which 2 are undone this is 5.
    const size_t done = history ? history->size() - history->GetLevel() : 0;
    bool ok = false;
    const SessionVerb* verb = nullptr;
    // Looks the verb up by its exact name. The loop does not stop at a match, so names in the
    // table must be unique, or the last row of that name would win.
    for (const SessionVerb& row : kSessionVerbs)
        if (!words.empty() && words[0] == row.name)
            verb = &row;
    // The transport's verbs act on the active document's player, the session's once it is active.
    const auto transport = [&edit, &out](const Words& w) {
        // Binds the transport's two kinds of failure to this line's SessionEdit, so its messages
        // come out like those of the table's verbs, with a wrong form counted as a usage error.
        // The optional result lets it decline a verb.
        return RunTransportVerb(
            w, out, [&edit](const std::string& why) { return edit.Fail(why); },
            [&edit](const std::string& form) { return edit.UsageFail("expected " + form); });
    };
    // The cases are tried in order. The transport comes before the table, and "record" is the one
    // word both know: alone it goes to the transport, with more words, as in record 0 48000, to
    // the table's punch-in recording. If the transport gives no answer, the line falls on to the
    // table as well.
    if (words.empty())
        ok = edit.UsageFail("no verb");
    else if (IsTransportVerb(words[0]) && !edit.Session())
        ok = edit.Fail(kNoSession);
    else if (const std::optional<bool> played =
                 IsTransportVerb(words[0]) && !(words[0] == "record" && words.size() > 1) ? transport(words)
                                                                                          : std::nullopt)
        ok = *played;
    else if (!verb)
        ok = edit.UsageFail("unknown verb");
    else if (verb->needsSession && !edit.Session())
        ok = edit.Fail(kNoSession);
    else {
        // The form must be set before the verb runs, since Usage() quotes it when the words do not
        // fit.
        edit.SetForm(verb->form);
        ok = verb->run(edit, words);
    }
    // Work the verb started may still be running; conversion failures and the history's depth are
    // only final once it has settled. This runs for failed lines too.
    Settle();
    // A copy in the session's format that could not be made would leave its clips offline: said,
    // and the line fails.
    if (const SessionPtr& session = edit.Session()) {
        // Asked of the session the line ended on, which for new and use is not the one it began
        // with.
        const std::vector<zvcore::UTF16String> failures = session->TakeConformFailures();
        // Nothing of such a line stays: no offline clip is left for a later save to keep.
        const bool takenBack = !failures.empty() && session == before && history &&
                               history->size() - history->GetLevel() > done &&
                               history->GotoLevel(int(history->size() - done));
        // Undoing may start work of its own, which has to finish before the pre-renders and the
        // state line look at the session.
        if (takenBack)
            Settle();
        // Each failure is reported, and each one makes the line fail, even when the verb itself
        // succeeded.
        for (const zvcore::UTF16String& failure : failures) {
            // Once the entries are taken back, the message's ending about offline clips is no
            // longer true, so it is replaced: "X failed; its clips stay offline" becomes "X
            // failed; nothing was inserted". Without a take-back, or with another ending, the
            // message stays as it came.
            std::string why = zvcore::UTF16to8(failure);
            const std::string offline = "; its clips stay offline";
            if (takenBack && why.size() > offline.size() && why.ends_with(offline))
                why.replace(why.size() - offline.size(), offline.size(), "; nothing was inserted");
            ok = edit.Fail(why);
        }
    }
    // The host's turn to render the tracks that have been quiet long enough.
    if (!UpdatePreRenders(edit))
        ok = false;
    // Waits for renders that UpdatePreRenders may have started, so the next line does not begin
    // while they are under way.
    Settle();
    if (!IsQuiet())
        PrintState(edit, out);
    // Flushed after each line, so whoever reads the output sees a line's results before the next
    // one runs.
    out.Flush();
    return ok;
}

} // namespace

// Runs a single line. RunLine receives the output stream and passes it back to the callback,
// whereas the error stream is captured here, as the callback has no parameter for it.
bool RunSessionEdit(const std::string& line, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err)
{
    return RunLine("Session", line, out, [&err](const std::string& l, zvcore::UTF16OutputStream& o) {
        return RunSessionLine(l, o, err);
    });
}

// Runs the lines through the same RunSessionLine as a single one, so a session opened or chosen by
// one line is what the next one finds through UserSession. keepGoing is handed to RunLines, which
// applies it.
bool RunSessionEdits(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out,
                     zvcore::UTF16OutputStream& err, bool keepGoing)
{
    return RunLines("Session", lines, out, keepGoing, [&err](const std::string& l, zvcore::UTF16OutputStream& o) {
        return RunSessionLine(l, o, err);
    });
}

// Taken from the same table that runs the verbs, in its order, so a row added there shows up in
// this list without further work. The strings are copies the caller owns.
std::vector<std::string> SessionVerbForms()
{
    std::vector<std::string> forms;
    for (const SessionVerb& verb : kSessionVerbs)
        forms.emplace_back(verb.form);
    return forms;
}

} // namespace hvhost
