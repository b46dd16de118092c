/*
 * Opens media files as documents and hands them to the session to be inserted, checked or linked
 * to clips, and also moves clips and adds a video reference track. Verbs that take files go
 * through OpenDocuments, which yields one document per path in the order given. Insert and
 * VideoReference run their change through SessionEdit::Posted, while MoveClip and Relink call the
 * editor's utilities and then settle. Targets such as rows and clips are resolved before files are
 * opened, so a wrong one fails without opening anything.
 */
#include "SessionInsertEdits.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "Document/VideoDocument.h"
#include "Wave/WaveDocument.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/File.h"

namespace hvhost {

namespace {

using DocumentPtr = boost::intrusive_ptr<app::Document>;

std::string PathOf(const DocumentPtr& document)
{
    // Gives an empty string when the document has no asset, the asset no specifier, or the
    // specifier no path.
    const boost::intrusive_ptr<app::Asset> asset = document->GetAsset();
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    return specifier && specifier->HasPath() ? zvcore::UTF16to8(specifier->GetPath()) : std::string();
}

/// The documents of the files, opened as the editor opens them (the session stays active); false,
/// having failed, when one of them gives none.
bool OpenDocuments(SessionEdit& edit, const Words& paths, std::vector<DocumentPtr>& documents)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    std::vector<boost::intrusive_ptr<app::AssetSpecifier>> specifiers;
    for (const std::string& path : paths) {
        std::error_code error;
        // A relative path is resolved against the working directory of the process.
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (error)
            return edit.Fail("the path " + path + " cannot be used: " + error.message());
        specifiers.emplace_back(
            new app::AssetSpecifier(zvcore::filesupport::File(zvcore::UTF8to16(absolute.string())).FullPath()));
    }
    // Opening files can change the active document, so the present one is noted first and put back
    // once the opening has settled.
    const DocumentPtr active = manager.GetActiveDocument();
    app::DocumentManager::FileErrors errors;
    app::DocumentManager::DocumentList opened;
    manager.OpenFiles(specifiers, true, errors, app::AssetCreationParams(), &opened);
    Settle();
    if (active && manager.GetActiveDocument() != active)
        manager.SetActiveDocument(active);
    // An entry in this map is not a failure by itself; HasError decides.
    for (const auto& [file, fileError] : errors)
        if (fileError.HasError())
            return edit.Fail("could not open " + zvcore::UTF16to8(file.FullPath()) + ": " +
                             zvcore::UTF16to8(fileError.GetErrorText()));
    // A lack of reported errors is not enough: each specifier must also lead to a document, and
    // one that carries no error alert. Specifiers were added one per path, so index i names the
    // same file in both lists.
    for (size_t i = 0; i < specifiers.size(); ++i) {
        const DocumentPtr found = manager.FindDocument(specifiers[i]);
        if (!found)
            return edit.Fail("could not open " + paths[i]);
        if (found->GetAlertType() == app::Document::kAlertType_Error)
            return edit.Fail("could not open " + paths[i] + ": " + zvcore::UTF16to8(found->GetAlertMessage()));
        // Documents are added in path order, which lets Insert pair opened[i] with files[i]. After
        // a failure the list may hold just the first few.
        documents.push_back(found);
    }
    return true;
}

/// Adds the 1-based places of the `wanted` clips in the container's order, walking in from both
/// ends at once until each is found: a fill at the end of a long track costs the clips added, not
/// the track.
void PlacesOf(const hbe::ClipContainer& container, const std::vector<const hbe::Clip*>& wanted,
              std::unordered_map<const hbe::Clip*, long long>& places)
{
    // Clips still to be found. Erasing each one as it is met ends the walk early, and a wanted
    // clip that is not in the container simply stays here until the two ends meet.
    std::unordered_set<const hbe::Clip*> left(wanted.begin(), wanted.end());
    auto front = container.ClipBegin();
    auto back = container.ClipEnd();
    long long first = 0;
    // Both counters start one step outside the range, since each is moved just before its use.
    // With 10,000 clips and the last three wanted, the places visited are 1, 10000, 2, 9999, 3 and
    // 9998: six looks in all.
    long long last = static_cast<long long>(container.Count()) + 1;
    const auto look = [&](const hbe::Clip* clip, long long place) {
        if (left.erase(clip))
            places[clip] = place;
    };
    while (!left.empty() && front != back) {
        look(front->get(), ++first);
        // With an odd count the middle clip is taken from the front, and this test stops the back
        // from stepping past it: five clips are visited as 1, 5, 2, 4, 3. With an even count the
        // back takes the last one and the loop condition ends the walk.
        if (++front == back)
            break;
        --back;
        look(back->get(), --last);
    }
}

} // namespace

bool Insert(SessionEdit& edit, const Words& words)
{
    Words files;
    std::map<std::string, std::string> options;
    bool sequential = false, fromSelection = false, atTimeReference = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only the exact keys "at" and "track" make an option; other words with an equals sign,
        // such as "take=2.wav", are files. A repeated option keeps its last value. A file whose
        // name is one of the bare keywords can be given as "./bwf".
        const size_t equals = word.find('=');
        if (word == "sequential")
            sequential = true;
        else if (word == "from-selection")
            fromSelection = true;
        else if (word == "bwf")
            atTimeReference = true;
        else if (equals != std::string::npos && (word.compare(0, equals, "at") == 0 || word.compare(0, equals, "track") == 0))
            options[word.substr(0, equals)] = word.substr(equals + 1);
        else
            files.push_back(word);
    }
    int64_t at = 0;
    if (files.empty() || (options.count("at") && (!edit.Time(options["at"], at) || at < 0)))
        return edit.Usage();
    const SessionEdit::TrackPtr track = edit.TrackOfRow(options.count("track") ? options["track"] : "1");
    if (!track)
        return false;
    std::vector<DocumentPtr> opened;
    if (!OpenDocuments(edit, files, opened))
        return false;
    // The rate check applies to waveform documents; others, such as videos, go on without it.
    for (size_t i = 0; i < opened.size(); ++i)
        if (dynamic_cast<const app::WaveDocument*>(opened[i].get()) && !edit.Conformable(*opened[i], files[i]))
            return false;
    // As the editor offers a video: with its own audio right after it, so that the session places
    // both (the session takes the audio only when it is offered).
    std::vector<DocumentPtr> documents;
    for (const DocumentPtr& document : opened) {
        documents.push_back(document);
        // The audio is added once: not when the user named it as a file too, nor when an earlier
        // video already brought it. Giving the same video twice yields video, audio, video.
        const boost::intrusive_ptr<app::VideoDocument> video = dynamic_cast<app::VideoDocument*>(document.get());
        if (const boost::intrusive_ptr<app::WaveDocument> audio = video ? app::DocumentUtils::GetLinkedAudioForVideoDoc(video, true) : nullptr;
            audio && std::find(opened.begin(), opened.end(), DocumentPtr(audio)) == opened.end() &&
            std::find(documents.begin(), documents.end(), DocumentPtr(audio)) == documents.end())
            documents.push_back(audio);
    }
    // Filled by InsertDocuments inside the posted command, and read afterwards to report what was
    // made.
    app::MultitrackDocument::ClipList clips;
    const SessionEdit::SessionPtr session = edit.Session();
    const bool posted = edit.Posted("insert", [&] {
        session->InsertDocuments(documents, clips, at, track, sequential, 0, INT64_MAX, fromSelection, atTimeReference);
    });
    if (!posted)
        return false;
    const std::vector<SessionEdit::TrackPtr> rows = edit.Rows();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    // Runs parallel to clips: owners[i] is the track that holds clips[i], so the report below can
    // keep the order of insertion while the places are worked out track by track.
    std::vector<SessionEdit::TrackPtr> owners;
    std::map<const hbe::Track*, std::vector<const hbe::Clip*>> onTrack;
    for (const app::MultitrackDocument::ClipPtr& clip : clips) {
        owners.push_back(sequence->TrackForClip(clip));
        onTrack[owners.back().get()].push_back(clip.get());
    }
    // Each track's new clips are numbered in one walk.
    std::unordered_map<const hbe::Clip*, long long> places;
    for (const auto& [track, added] : onTrack)
        if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track))
            PlacesOf(*container, added, places);
    for (size_t i = 0; i < clips.size(); ++i) {
        const app::MultitrackDocument::ClipPtr& clip = clips[i];
        const auto row = std::find(rows.begin(), rows.end(), owners[i]);
        const auto index = places.find(clip.get());
        // Row and place both count from 1; a place of 0 means that none was found for the clip.
        edit.Out() << u"  inserted " << static_cast<long long>(row - rows.begin() + 1) << u":"
                   << (index == places.end() ? 0LL : index->second) << u" start "
                   << static_cast<long long>(clip->GetStartTime()) << u" end " << static_cast<long long>(clip->GetEndTime())
                   << u" \"" << clip->GetName() << u"\"" << zvcore::endl;
    }
    return true;
}

bool InsertCheck(SessionEdit& edit, const Words& words)
{
    if (words.size() < 2)
        return edit.Usage();
    std::vector<DocumentPtr> documents;
    // The first word is the verb itself; the rest are the files.
    if (!OpenDocuments(edit, Words(words.begin() + 1, words.end()), documents))
        return false;
    std::vector<DocumentPtr> mismatched;
    // Nothing is inserted. The verb succeeds whatever the flags say, since the flags are its
    // answer.
    const app::utility::InsertionFlags flags = app::utility::CheckInsertDocuments(edit.Session(), documents, mismatched);
    edit.Out() << u"  flags " << flags.Get() << zvcore::endl;
    for (const DocumentPtr& document : mismatched)
        edit.Out() << u"  rate " << document->GetAudioSampleRate() << u" " << zvcore::UTF8to16(PathOf(document))
                   << zvcore::endl;
    return true;
}

bool AddTrackCheck(SessionEdit& edit, const Words& words)
{
    const std::map<std::string, zvmediatypes::AudioChannelLayout> layouts = {
        {"mono", zvmediatypes::CreateMonoChannelLayout()},
        {"stereo", zvmediatypes::CreateStereoChannelLayout()},
        {"5.1", zvmediatypes::CreateBroadcast51ChannelLayout()},
        {"quad",
         {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right, zvmediatypes::kAudioChannel_LeftSurround,
          zvmediatypes::kAudioChannel_RightSurround}},
    };
    // A wrong number of words is mapped to the same end iterator as an unknown layout, so one
    // usage failure covers both.
    const auto layout = words.size() == 2 ? layouts.find(words[1]) : layouts.end();
    if (layout == layouts.end())
        return edit.Usage();
    edit.Out() << u"  " << (app::utility::CheckAddTrack(layout->second) ? u"true" : u"false") << zvcore::endl;
    return true;
}

bool MoveClip(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    int64_t time = 0;
    if (words.size() < 3 || !edit.Time(words[2], time) || !edit.Options(words, 3, {"track"}, options))
        return edit.Usage();
    const SessionEdit::ClipPtr clip = edit.ClipNamed(words[1]);
    if (!clip)
        return false;
    const boost::intrusive_ptr<hbe::AudioClip> audio(dynamic_cast<hbe::AudioClip*>(clip.get()));
    if (!audio)
        return edit.Fail(words[1] + " is no audio clip");
    SessionEdit::TrackPtr track;
    // The assignment sits inside the test: an absent option leaves the track null, while an
    // unknown row ends the verb.
    if (options.count("track") && !(track = edit.TrackOfRow(options["track"])))
        return false;
    // The check needs a real track, so the clip's present one stands in when no row was given. The
    // move itself receives the null track in that case.
    const app::utility::InsertionFlags flags = app::utility::CheckMoveAudioClip(
        edit.Session(), audio, track ? track : edit.Session()->GetMultitrackSequence()->TrackForClip(clip), time);
    if (flags.HasAny(app::utility::kMoveAudioClip_Missing))
        return edit.Fail("the clip cannot move there (flags " + std::to_string(flags.Get()) + ")");
    if (!app::utility::MoveAudioClip(edit.Session(), audio, track, time))
        return edit.Fail("track " + options["track"] + " holds no clips");
    // Lets the work started by the move finish before the verb reports success.
    Settle();
    return true;
}

bool Relink(SessionEdit& edit, const Words& words)
{
    if (words.size() != 3)
        return edit.Usage();
    const SessionEdit::ClipPtr clip = edit.ClipNamed(words[1]);
    if (!clip)
        return false;
    std::vector<DocumentPtr> documents;
    if (!OpenDocuments(edit, Words{words[2]}, documents))
        return false;
    const SessionEdit::SessionPtr session = edit.Session();
    // The clips that may come along: the offline ones, and the clip itself.
    std::map<app::MultitrackDocument::ClipPtr, boost::intrusive_ptr<app::AssetSpecifier>> offline;
    // Taken before the relink, while the clips that might come along are still offline.
    session->GetClipToOfflineSpecifierMap(offline);
    std::vector<SessionEdit::ClipPtr> candidates{clip};
    for (const auto& [other, specifier] : offline)
        if (other != clip)
            candidates.push_back(other);
    // Fixes whom to count later: the named clip, online or not, and the others that are offline
    // now.
    const std::vector<SessionEdit::ClipPtr> waiting = [&] {
        std::vector<SessionEdit::ClipPtr> list;
        for (const SessionEdit::ClipPtr& each : candidates)
            if (each->IsOffline() || each == clip)
                list.push_back(each);
        return list;
    }();
    // A video's audio, a video for an audio clip, and a file without audio are told apart first.
    const app::utility::InsertionFlags flags = app::utility::CheckRelinkDocument(session, clip, documents.front());
    // An exact match, not HasAny: this message is given when the missing video is the sole flag.
    // It comes first so that the more specific reason wins over the general one below.
    if (flags.Get() == app::utility::kRelinkDocument_NoVideo)
        return edit.Fail(words[2] + " holds no video for " + words[1]);
    if (flags.HasAny(app::utility::kRelinkDocument_Unusable))
        return edit.Fail(words[2] + " cannot be linked to " + words[1]);
    // Not an entry of the history: the clips play other files from now on.
    const boost::intrusive_ptr<app::Document> linked = app::utility::RelinkDocument(session, clip, documents.front());
    if (!linked)
        return edit.Fail(words[2] + " could not be linked to " + words[1]);
    // The count is meaningful once the linking has settled.
    Settle();
    size_t online = 0;
    // Counts clips that are online now, including the named one even if it was online before. If
    // it ends online and two of three other offline clips do too, the verb prints 3.
    for (const SessionEdit::ClipPtr& each : waiting)
        online += each->IsOffline() ? 0 : 1;
    edit.Out() << u"  relinked " << static_cast<unsigned long long>(online) << zvcore::endl;
    return true;
}

bool VideoReference(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const SessionEdit::SessionPtr session = edit.Session();
    return edit.Posted("video-ref", [&] { session->InsertVideoReferenceTrack(); });
}

} // namespace hvhost
