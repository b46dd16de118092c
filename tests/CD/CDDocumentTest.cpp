// CD layout documents: tracks from open waveform documents and their CD-track markers, the
// list edits and their undo, following the sources, the layout record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Asset/CDAsset.h"
#include "CD/CDDocument.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDSequenceActions.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Metadata/MarkerAddDeleteAction.h"
#include "Metadata/MarkerEditAction.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/CDSequence.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"

namespace {

using app::CDDocument;
using wavedoctest::WaveDocumentPtr;
using TrackVector = CDDocument::TrackVector;
using DocumentPtr = CDDocument::DocumentPtr;

std::string Utf8(const zvcore::UTF16String& s) { return zvcore::UTF16to8(s); }

/// The name of the entry an undo would reverse; empty without one.
std::string Newest(const boost::intrusive_ptr<app::MultiUndoer>& undoer)
{
    // There is no action on an empty history, so the pointer is tested before its name is read.
    const auto action = undoer->CouldUndoAction();
    return action ? Utf8(action->GetActionString()) : "";
}

/// An asset of another kind than a CD layout's.
class OtherAsset : public app::Asset {
public:
    // Reports the waveform document type, so a layout over this asset has no CD asset to work on.
    const zvcore::utility::Guid& GetType() const override { return app::kWaveDocumentID; }
    int64_t GetDuration() const override { return 0; }
    void GetAudioFormat(hbe::AudioFormat&) const override {}
    // Nothing here plays the asset, so it offers no player.
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override { return nullptr; }
};

/// A CD layout over an asset of another kind.
class ForeignAssetLayout : public CDDocument {
public:
    // CDDocument takes the asset in its constructor, and GetCDAsset then returns null for it. The
    // using declaration below makes InsertTrack callable from the tests.
    ForeignAssetLayout() : CDDocument(new OtherAsset) {}
    using CDDocument::InsertTrack;
};

// Documents made by the helpers are registered with the document manager. That matters beyond
// tidiness: a source the manager does not list is given no track.
class CDLayout : public wavedoctest::WaveDocumentTest {
protected:
    /// An open waveform document of `frames` stereo frames at `rate`, titled when `title` is set.
    WaveDocumentPtr Source(const std::u16string& name, int64_t frames, int rate = 44100, const std::u16string& title = u"")
    {
        // The audio is appended after creation, so the frame count is exact and counted at the
        // document's own rate, not the disc's.
        WaveDocumentPtr document = wavedoctest::AsWave(
            app::WaveDocument::CreateNew(name, hbe::AudioFormat::CreateDefaultAudioFormat(2, rate), false));
        wavedoctest::AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        if (!title.empty())
            document->GetWaveAsset()->GetMetadata()->GetXmpMetadata()->SetAudioTitle(title);
        app::DocumentManager::Get().AddDocuments({document});
        return document;
    }

    boost::intrusive_ptr<CDDocument> Layout()
    {
        auto layout = CDDocument::CreateNew();
        app::DocumentManager::Get().AddDocuments({layout});
        return layout;
    }

    // The sequence holds the tracks and is fetched through the CD asset, so this is for layouts
    // that have one; a layout over another asset would give a null pointer here.
    static boost::intrusive_ptr<hbe::CDSequence> Sequence(const boost::intrusive_ptr<CDDocument>& layout)
    {
        return layout->GetCDAsset()->GetCDSequence();
    }

    /// The titles of the tracks in disc order.
    static std::vector<std::string> Titles(const boost::intrusive_ptr<CDDocument>& layout)
    {
        std::vector<std::string> titles;
        for (const auto& t : Sequence(layout)->GetCDTrackVector())
            titles.push_back(Utf8(t->GetProperty(hbe::kCDTextID_Title)));
        return titles;
    }

    /// A layout of five whole-file tracks "1" to "5", each from its own document.
    boost::intrusive_ptr<CDDocument> FiveTracks()
    {
        // The list of sources is cleared first because a test may call this several times, and
        // fiveSources_ then belongs to the latest layout.
        auto layout = Layout();
        fiveSources_.clear();
        for (char16_t c = u'1'; c <= u'5'; ++c)
            fiveSources_.push_back(Source(std::u16string(1, c), 44100, 44100, std::u16string(1, c)));
        // One call places all five tracks and posts one history step, so a single undo reverses
        // the whole set.
        layout->AddCDTracksFromDocuments(fiveSources_, -1, true);
        return layout;
    }
    // In track order: fiveSources_[2] is the source of the track titled "3". A test closes a
    // source through this list.
    std::vector<DocumentPtr> fiveSources_;

    static boost::intrusive_ptr<hbe::Marker> AddMarker(const WaveDocumentPtr& document, hbe::MarkerType type,
                                                       const std::u16string& name, int64_t start, int64_t length)
    {
        // The caller gets the marker that the container was given, so tests can compare it by
        // pointer with a track's source marker and later remove it.
        boost::intrusive_ptr<hbe::Marker> marker(new hbe::Marker(type, name, start, length));
        document->GetMarkerContainer()->AddMarkers({marker});
        return marker;
    }

    /// Moves `marker` of `document` to one to four seconds through the marker action, as an edit does.
    static void MoveMarker(const WaveDocumentPtr& document, const boost::intrusive_ptr<hbe::Marker>& marker)
    {
        // The change is made on a clone and handed over together with the original, so the marker
        // itself moves when the action is carried out and not before.
        boost::intrusive_ptr<hbe::Marker> moved = marker->Clone();
        // Start and length, not start and end: from sample 44100 for 132300 samples, which ends at
        // four seconds for a source at 44.1 kHz.
        moved->SetStartAndLength(44100, 3 * 44100, false);
        document->GetUndoer()->PostAction(new app::MarkerEditAction(document->GetWaveAsset()->GetMetadata(), marker,
                                                                    moved, app::MarkerEditAction::kMove, 44100));
    }
};

TEST_F(CDLayout, NewLayoutsAreNumberedOnceARun)
{
    auto first = Layout();
    const std::string name = Utf8(first->GetCDAsset()->GetDisplayName(false));
    ASSERT_EQ(name.rfind("Untitled CD Layout ", 0), 0u) << name;
    // The prefix "Untitled CD Layout " has 19 characters, and the number follows. It is read from
    // the name because other layouts may have been numbered earlier in the same process.
    const int n = std::stoi(name.substr(19));
    auto second = Layout();
    EXPECT_EQ(Utf8(second->GetCDAsset()->GetDisplayName(false)), "Untitled CD Layout " + std::to_string(n + 1));
    // Closing the first layout does not free its number: the next one gets n + 2, not n again.
    app::DocumentManager::Get().RemoveDocument(first);
    first.reset();
    EXPECT_EQ(Utf8(Layout()->GetCDAsset()->GetDisplayName(false)), "Untitled CD Layout " + std::to_string(n + 2));
    EXPECT_EQ(second->GetType(), app::kCDDocumentID);
    EXPECT_FALSE(second->IsPlayable());
    EXPECT_FALSE(second->SupportsTimeSelections());
}

TEST_F(CDLayout, WholeFileTracksAreScaledToTheDiscRateAndNamedAfterTheirSource)
{
    // The pause is set before the tracks are added, since it is taken over at that moment. 4410
    // samples were chosen by value between two frames: 4410 / 588 = 7.5.
    app::ApplicationSettings::Get().SetValue<long long>(app::kSection_RootPrefsMetadata, u"DefaultPause", 4410, nullptr,
                                                        kFile);
    auto layout = Layout();
    auto at48 = Source(u"at48", 480000, 48000, u"Ten Seconds");
    auto at44 = Source(u"at44", 1000);
    at48->GetWaveAsset()->GetMetadata()->GetXmpMetadata()->SetArtist(u"Band");
    at48->GetWaveAsset()->GetMetadata()->GetXmpMetadata()->SetGenre(u"Jazz");
    layout->AddCDTracksFromDocuments({at48, at44}, -1, true);

    const auto tracks = Sequence(layout)->GetCDTrackVector();
    ASSERT_EQ(tracks.size(), 2u);
    // 480000 samples at 48 kHz are ten seconds, 441000 samples at the disc's rate, and 441000 /
    // 588 = 750 with nothing left over.
    EXPECT_EQ(tracks[0]->GetLength(), 441000); // 750 frames exactly
    EXPECT_EQ(tracks[1]->GetLength(), 1176);   // 1000 samples, only quantised to two frames
    EXPECT_EQ(Utf8(tracks[0]->GetProperty(hbe::kCDTextID_Title)), "Ten Seconds");
    EXPECT_EQ(tracks[1]->GetProperty(hbe::kCDTextID_Title),
              at44->GetWaveAsset()->GetAudioSourceSequence(false)->GetName()); // no title: the audio's name
    EXPECT_EQ(Utf8(tracks[0]->GetProperty(hbe::kCDTextID_Artist)), "Band");
    EXPECT_EQ(Utf8(tracks[0]->GetProperty(hbe::kCDTextID_Genre)), "Jazz");
    EXPECT_EQ(tracks[0]->GetPause(), 4704); // 4410 is 7.5 frames: the disc holds 8
    EXPECT_EQ(layout->GetDocumentForCDTrack(tracks[0]), at48);
    EXPECT_EQ(Newest(layout->GetUndoer()), "Add CD Tracks");

    // Without the setting two seconds; without post no history step; no waveform document, no step.
    app::ApplicationSettings::Get().RemoveKey(app::kSection_RootPrefsMetadata, u"DefaultPause", nullptr, kFile);
    auto quiet = Layout();
    // The number of steps is taken before the quiet add and compared after both calls, so it
    // covers the add without history and the add that finds nothing.
    const size_t steps = quiet->GetUndoer()->size();
    quiet->AddCDTracksFromDocuments({at44}, -1, false);
    ASSERT_EQ(Sequence(quiet)->GetCDTrackCount(), 1);
    EXPECT_EQ(Sequence(quiet)->GetCDTrackVector()[0]->GetPause(), 88200);
    // The layout itself is no waveform document, and the null pointer is passed over. Although
    // history is asked for, no empty step is posted.
    quiet->AddCDTracksFromDocuments({quiet, nullptr}, -1, true);
    EXPECT_EQ(quiet->GetUndoer()->size(), steps);
}

TEST_F(CDLayout, WholeFileTracksKeepEverySampleOfTheirFile)
{
    // Lengths that the nearest frame would cut: a frame and one sample, five frames and 293
    // samples, and at 48 kHz a length that scales to 176,433.99 samples.
    constexpr int64_t kFrame = hbe::CDSequence::kSamplesPerFrame;
    // Lengths are rounded up. 3 * 588 + 1 = 1765 samples need 4 frames; 5 * 588 + 293 = 3233 lie
    // just below the middle of a frame and need 6; 192037 samples at 48 kHz become 176433.99, a
    // little over 300 frames, and need 301.
    const struct {
        int64_t frames;
        int rate;
        int64_t length; ///< whole CD frames covering all of them
    } files[] = {
        {3 * kFrame + 1, 44100, 4 * kFrame},
        {5 * kFrame + 293, 44100, 6 * kFrame},
        {4 * 48000 + 37, 48000, 301 * kFrame},
    };
    auto layout = Layout();
    std::vector<DocumentPtr> sources;
    // The digit comes from the number of sources so far, which gives the names odd1, odd2 and
    // odd3.
    for (const auto& f : files)
        sources.push_back(Source(u"odd" + std::u16string(1, char16_t(u'1' + sources.size())), f.frames, f.rate));
    layout->AddCDTracksFromDocuments(sources, -1, true);
    auto tracks = Sequence(layout)->GetCDTrackVector();
    ASSERT_EQ(tracks.size(), std::size(files));
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ(tracks[i]->GetLength(), files[i].length) << i;

    // Rebuilt by undo and redo, and after the file grew: still every sample.
    ASSERT_TRUE(layout->GetUndoer()->Undo());
    ASSERT_TRUE(layout->GetUndoer()->Redo());
    // The track list is fetched again because undo and redo have rebuilt it since the first look.
    tracks = Sequence(layout)->GetCDTrackVector();
    ASSERT_EQ(tracks.size(), std::size(files));
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ(tracks[i]->GetLength(), files[i].length) << i;
    auto first = boost::dynamic_pointer_cast<app::WaveDocument>(sources[0]);
    // One more frame makes the first file 4 * 588 + 1 samples long, so rounding up gives 5. The
    // track picks this up from the source without a call on the layout.
    wavedoctest::AppendAudio(*first->GetWaveAsset()->GetAudioSourceSequence(false), kFrame);
    EXPECT_EQ(tracks[0]->GetLength(), 5 * kFrame);
}

TEST_F(CDLayout, PausesAreWholeFramesAndAPauseThatRoundsToTheSamePostsNothing)
{
    auto layout = Layout();
    layout->AddCDTracksFromDocuments({Source(u"a", 44100)}, -1, true);
    const auto track = Sequence(layout)->GetCDTrackVector()[0];
    auto undoer = layout->GetUndoer();
    const size_t steps = undoer->size();
    // 66150 / 588 = 112.5, and the half is rounded up to 113 frames, 66444 samples.
    layout->SetTrackPause(track, 66150); // 1.5 s, 112.5 frames
    EXPECT_EQ(track->GetPause(), 113 * hbe::CDSequence::kSamplesPerFrame);
    EXPECT_EQ(undoer->size(), steps + 1);
    // The pause counts towards the disc's length: 44100 + 66444 = 110544 samples.
    EXPECT_EQ(Sequence(layout)->GetDuration(), 44100 + 113 * hbe::CDSequence::kSamplesPerFrame);
    // 66250 / 588 is about 112.7, again 113 frames. The comparison is made after rounding, so this
    // is no change and gets no step.
    layout->SetTrackPause(track, 66150 + 100); // the same frame
    layout->SetTrackPause(track, -1);          // no pause at all
    EXPECT_EQ(undoer->size(), steps + 1);
    ASSERT_TRUE(undoer->Undo());
    // Undo brings back the two seconds the track was given when it was added.
    EXPECT_EQ(track->GetPause(), 88200);
}

TEST_F(CDLayout, MarkerTracksComeOnlyFromCDTrackRanges)
{
    auto layout = Layout();
    auto source = Source(u"src", 10 * 48000, 48000);
    // The marker is measured in the source's samples: from one second for four seconds at 48 kHz.
    const auto track = AddMarker(source, hbe::kMarkerType_Track, u"Intro", 48000, 4 * 48000);
    // All four entries name the same source, so the marker alone decides. A cue is the wrong type,
    // a track marker of length 0 covers nothing, and the null marker is skipped.
    CDDocument::MarkerMap markers = {
        {source, track},
        {source, AddMarker(source, hbe::kMarkerType_Cue, u"cue", 0, 48000)},
        {source, AddMarker(source, hbe::kMarkerType_Track, u"point", 100, 0)},
        {source, nullptr},
    };
    layout->AddCDTracksFromMarkers(markers, -1, true);
    ASSERT_EQ(Titles(layout), std::vector<std::string>{"Intro"});
    const auto t = Sequence(layout)->GetCDTrackVector()[0];
    // Start and length are scaled from the source's rate to the disc's: 48000 becomes 44100 and
    // 192000 becomes 176400.
    EXPECT_EQ(t->GetStart(), 44100);
    EXPECT_EQ(t->GetLength(), 4 * 44100);
    // The track remembers the marker itself, which is what lets later moves and deletions reach
    // it.
    EXPECT_EQ(t->GetSourceMarker(), track);
}

TEST_F(CDLayout, TracksFollowTheirSources)
{
    auto layout = Layout();
    auto source = Source(u"src", 10 * 44100);
    auto other = Source(u"other", 44100);
    const auto marker = AddMarker(source, hbe::kMarkerType_Track, u"Part", 0, 2 * 44100);
    // Without history, so the layout is clean until a source is edited.
    layout->AddCDTracksFromMarkers({{source, marker}}, -1, true);
    layout->AddCDTracksFromDocuments({source}, -1, true);
    layout->Save(); // the save point

    // Edits of a source make the layout dirty; of another document not.
    other->SetDocumentExplicitlyDirty();
    EXPECT_FALSE(layout->IsDirty(app::Document::kDirtyState_Any));
    source->SetDocumentExplicitlyDirty();
    EXPECT_TRUE(layout->IsDirty(app::Document::kDirtyState_Any));
    // Both tracks are held by pointer from here on, so the checks below see changes made to these
    // same objects.
    const auto markerTrack = Sequence(layout)->GetCDTrackVector()[0];
    const auto wholeTrack = Sequence(layout)->GetCDTrackVector()[1];

    // A moved marker moves its track at once, through the marker action or any notice.
    MoveMarker(source, marker);
    EXPECT_EQ(markerTrack->GetStart(), 44100);
    EXPECT_EQ(markerTrack->GetLength(), 3 * 44100);

    // A longer file: whole-file tracks grow, marker tracks stay.
    wavedoctest::AppendAudio(*source->GetWaveAsset()->GetAudioSourceSequence(false), 44100);
    // The source grows from ten seconds to eleven, and so does the track over the whole file. The
    // marker still spans three seconds.
    EXPECT_EQ(wholeTrack->GetLength(), 11 * 44100);
    EXPECT_EQ(markerTrack->GetLength(), 3 * 44100);

    // A deleted marker takes its track; closing the source takes the rest.
    source->GetMarkerContainer()->RemoveMarkers({marker});
    EXPECT_EQ(Sequence(layout)->GetCDTrackVector(), TrackVector{wholeTrack});
    // The track over the whole file still needs the source after the marker track has gone.
    EXPECT_TRUE(layout->ReferencesDocument(source));
    // Closing a source removes its remaining tracks at once and ends the reference to it.
    app::DocumentManager::Get().RemoveDocument(source);
    EXPECT_FALSE(Sequence(layout)->HasTracks());
    EXPECT_FALSE(layout->ReferencesDocument(source));
}

TEST_F(CDLayout, AMarkerTrackAddedAfterWholeFileTracksOfItsSourceFollowsItsMarker)
{
    // The source is connected first for whole-file tracks alone; its markers are followed from
    // the first track that needs them, in a later step or one made again by undo and redo.
    auto layout = Layout();
    auto source = Source(u"src", 10 * 44100);
    const auto marker = AddMarker(source, hbe::kMarkerType_Track, u"Part", 0, 2 * 44100);
    // Added without history, so the undo below reverses the marker step alone and the source stays
    // connected throughout through this track.
    layout->AddCDTracksFromDocuments({source}, -1, false);
    layout->AddCDTracksFromMarkers({{source, marker}}, -1, true);
    ASSERT_TRUE(layout->GetUndoer()->Undo());
    ASSERT_TRUE(layout->GetUndoer()->Redo());
    ASSERT_EQ(Sequence(layout)->GetCDTrackCount(), 2);
    const auto wholeTrack = Sequence(layout)->GetCDTrackVector()[0];
    const auto markerTrack = Sequence(layout)->GetCDTrackVector()[1];
    // Redo must bring the track back with its marker; otherwise the move below could not find it.
    ASSERT_EQ(markerTrack->GetSourceMarker(), marker);

    MoveMarker(source, marker);
    EXPECT_EQ(markerTrack->GetStart(), 44100);
    EXPECT_EQ(markerTrack->GetLength(), 3 * 44100);
    // Only the track of the deleted marker goes, though both tracks come from this source.
    source->GetMarkerContainer()->RemoveMarkers({marker});
    EXPECT_EQ(Sequence(layout)->GetCDTrackVector(), TrackVector{wholeTrack});
}

TEST_F(CDLayout, ASourceTheDocumentManagerNoLongerListsGivesNoTrack)
{
    // With history or without, in a batch with a listed source: only the listed one is placed.
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "with history" : "without history");
        auto layout = Layout();
        auto listed = Source(u"listed", 44100);
        auto gone = Source(u"gone", 44100);
        // The local pointer keeps the document alive, so it is a valid object that the manager no
        // longer knows.
        app::DocumentManager::Get().RemoveDocument(gone);
        // The closed source stands before and after the listed one, so skipping it must neither
        // end the batch nor disturb what is placed.
        layout->AddCDTracksFromDocuments({gone, listed, gone}, -1, post);
        ASSERT_EQ(Sequence(layout)->GetCDTrackCount(), 1);
        EXPECT_EQ(layout->GetDocumentForCDTrack(Sequence(layout)->GetCDTrackVector()[0]), listed);
        EXPECT_FALSE(layout->ReferencesDocument(gone));
        gone->SetDocumentReadyForClose();
    }
}

TEST_F(CDLayout, InsertAddAndMovePositions)
{
    // A layout over another kind of asset: list edits are still posted, and change nothing.
    boost::intrusive_ptr<ForeignAssetLayout> foreign(new ForeignAssetLayout);
    EXPECT_EQ(foreign->GetCDAsset(), nullptr);
    const size_t steps = foreign->GetUndoer()->size();
    // A genre code needs a disc to be set on. Without a CD asset no step is posted, while the
    // removal below is posted and finds nothing to remove.
    foreign->SetDiscGenreCode(3);
    EXPECT_EQ(foreign->GetUndoer()->size(), steps);
    foreign->RemoveAllCDTracks();
    EXPECT_EQ(Newest(foreign->GetUndoer()), "Remove All CD Tracks");
    // The layout record can be made without a CD asset too; it simply has no tracks.
    EXPECT_EQ(foreign->CreateLayoutInfo(false)->tracks.size(), 0u);
    foreign->SetDocumentReadyForClose(); // lets the history go, and the document with it
    auto audio = hbe::AudioSourceSequence::CreateEmpty(u"", hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100));
    // The tracks are needed only as three distinct objects to put in order; the sequence that
    // creates them plays no part in the comparison.
    hbe::CDSequence scratch(u"");
    const auto x = scratch.CreateCDTrack(audio, 0, 588), y = scratch.CreateCDTrack(audio, 0, 588),
               z = scratch.CreateCDTrack(audio, 0, 588);
    // With two tracks in the list, 0 and 1 insert before the track at that place. 2 is the end,
    // and anything larger or negative appends as well.
    const struct {
        int index;
        TrackVector expected;
    } inserts[] = {{2, {x, y, z}}, {3, {x, y, z}}, {4, {x, y, z}}, {-1, {x, y, z}}, {0, {z, x, y}}, {1, {x, z, y}}};
    for (const auto& c : inserts) {
        // InsertTrack changes the vector it is given, so each case starts again from x and y.
        TrackVector tracks{x, y};
        ForeignAssetLayout::InsertTrack(z, tracks, c.index);
        EXPECT_EQ(tracks, c.expected) << c.index;
    }

    // Several tracks inserted at one place keep their order: at 2 they land on 2, 3 and 4.
    // Inserting each at a fixed 2 would give c, b, a.
    const struct {
        const char* what;
        int index;
        std::vector<std::string> expected;
    } adds[] = {
        {"three at 2", 2, {"1", "2", "a", "b", "c", "3", "4", "5"}},
        {"three appended", -1, {"1", "2", "3", "4", "5", "a", "b", "c"}},
    };
    for (const auto& c : adds) {
        auto layout = FiveTracks();
        layout->AddCDTracksFromDocuments({Source(u"a", 44100, 44100, u"a"), Source(u"b", 44100, 44100, u"b"),
                                          Source(u"c", 44100, 44100, u"c")},
                                         c.index, true);
        EXPECT_EQ(Titles(layout), c.expected) << c.what;
    }

    // The tracks are moved in the order they are passed, not their order on the disc: "4" before
    // "2". An index past the end and -1 both put them last.
    const struct {
        int index;
        std::vector<std::string> expected;
    } moves[] = {{0, {"4", "2", "1", "3", "5"}}, {10, {"1", "3", "5", "4", "2"}}, {-1, {"1", "3", "5", "4", "2"}}};
    for (const auto& c : moves) {
        auto layout = FiveTracks();
        const auto tracks = Sequence(layout)->GetCDTrackVector();
        layout->MoveCDTracks({tracks[3], tracks[1]}, c.index);
        EXPECT_EQ(Titles(layout), c.expected) << c.index;
        // A move is one step, so a single undo restores both tracks to their old places.
        ASSERT_TRUE(layout->GetUndoer()->Undo());
        EXPECT_EQ(Titles(layout), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    }
}

TEST_F(CDLayout, RemovingTheLastTrackOfASourceLetsItGo)
{
    auto layout = Layout();
    auto source = Source(u"src", 44100);
    // The same document given twice makes two separate tracks that share one source.
    layout->AddCDTracksFromDocuments({source, source}, -1, true);
    const auto tracks = Sequence(layout)->GetCDTrackVector();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(layout->GetCDTracksForDocument(source).size(), 2u);

    layout->RemoveCDTracks({tracks[0]});
    EXPECT_TRUE(layout->ReferencesDocument(source));
    // Still connected: the file growing reaches the remaining track.
    wavedoctest::AppendAudio(*source->GetWaveAsset()->GetAudioSourceSequence(false), 44100);
    // Both tracks come from the one source, so dropping it with the first removal would leave this
    // one at its old length.
    EXPECT_EQ(tracks[1]->GetLength(), 2 * 44100);
    layout->RemoveCDTracks({tracks[1]});
    EXPECT_FALSE(layout->ReferencesDocument(source));
    EXPECT_TRUE(layout->GetCDTracksForDocument(source).empty());
    wavedoctest::AppendAudio(*source->GetWaveAsset()->GetAudioSourceSequence(false), 44100);
    // The vector still holds the removed track, so its length can be read; it stays at two seconds
    // although the file now has three.
    EXPECT_EQ(tracks[1]->GetLength(), 2 * 44100); // disconnected
    // A null track is refused with false.
    EXPECT_FALSE(layout->RemoveCDTrack(nullptr));
}

TEST_F(CDLayout, UndoRestoresTheListWithoutTracksWhoseSourceWent)
{
    auto layout = FiveTracks();
    // A copy of the track pointers, so the comparison after undo asks for the same objects in the
    // same order, not merely equal titles.
    const auto before = Sequence(layout)->GetCDTrackVector();
    auto extra = Source(u"x", 44100, 44100, u"x");
    layout->AddCDTracksFromDocuments({extra}, 1, true);
    const auto added = Sequence(layout)->GetCDTrackVector()[1];
    auto undoer = layout->GetUndoer();
    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(Sequence(layout)->GetCDTrackVector(), before);
    EXPECT_FALSE(layout->ReferencesDocument(extra));
    ASSERT_TRUE(undoer->Redo());
    // Redo places the track that was made the first time, not a new one, so pointers to it stay
    // good.
    EXPECT_EQ(Sequence(layout)->GetCDTrackVector()[1], added);

    layout->RemoveAllCDTracks();
    EXPECT_EQ(Newest(undoer), "Remove All CD Tracks");
    EXPECT_FALSE(Sequence(layout)->HasTracks());
    EXPECT_FALSE(layout->ReferencesOtherDocuments());
    // Track "3"'s source closes meanwhile: it stays away.
    app::DocumentManager::Get().RemoveDocument(fiveSources_[2]);
    ASSERT_TRUE(undoer->Undo());
    // Before the removal the list was 1, x, 2, 3, 4, 5, since the added track had been redone.
    // Undo puts back that order and leaves out the track whose source has closed.
    EXPECT_EQ(Titles(layout), (std::vector<std::string>{"1", "x", "2", "4", "5"}));
}

TEST_F(CDLayout, TextCodeAndPauseEditsAreUndoableSteps)
{
    auto layout = Layout();
    layout->AddCDTracksFromDocuments({Source(u"a", 44100)}, -1, true);
    const auto track = Sequence(layout)->GetCDTrackVector()[0];
    auto undoer = layout->GetUndoer();
    // Counts how often the sequence reports a change. The edit and its undo report one each, which
    // gives the 2 expected below.
    int notices = 0;
    Sequence(layout)->GetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::AudioSequence>, int64_t, int64_t, int64_t) { ++notices; });

    // 0 is a valid pause and is stored as such, unlike a negative value, which is ignored.
    layout->SetTrackPause(track, 0);
    EXPECT_EQ(track->GetPause(), 0);
    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(track->GetPause(), 88200);
    EXPECT_EQ(notices, 2);

    layout->SetDiscGenreCode(12);
    ASSERT_TRUE(undoer->Undo());
    // 0 is the code the disc had before the edit.
    EXPECT_EQ(Sequence(layout)->GetDiscGenreCode(), 0);

    // Nothing to post: the catalogue number on a track, no item 9, an equal value.
    const size_t steps = undoer->size();
    // The catalogue number belongs to the disc as a whole, so a track does not take it.
    layout->SetTrackProperty(track, hbe::kCDTextID_MCN, u"x");
    layout->SetTrackProperty(track, hbe::CDTextID(9), u"x");
    layout->SetTrackProperty(track, hbe::kCDTextID_Title, track->GetProperty(hbe::kCDTextID_Title));
    // The undo above has already restored 88200, so setting it again changes nothing.
    layout->SetTrackPause(track, 88200);
    EXPECT_EQ(undoer->size(), steps);

    layout->SetTrackProperty(track, hbe::kCDTextID_ISRC, u"USABC0000001");
    EXPECT_EQ(Utf8(track->GetProperty(hbe::kCDTextID_ISRC)), "USABC0000001");
    layout->SetDiscProperty(hbe::kCDTextID_Title, u"Disc");
    EXPECT_EQ(Utf8(Sequence(layout)->GetDiscProperty(hbe::kCDTextID_Title)), "Disc");
    // Each of the two edits is a step of its own, and the newest one carries the name of the field
    // that was changed.
    EXPECT_EQ(Newest(undoer), "Set Disc Title");
}

// Needs no fixture: the actions are built and asked for their names but never carried out, so the
// document pointer can be null.
TEST(CDSequenceActions, NamesAndTypes)
{
    boost::intrusive_ptr<hbe::CDSequence> sequence(new hbe::CDSequence(u""));
    auto audio = hbe::AudioSourceSequence::CreateEmpty(u"", hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100));
    const auto track = sequence->CreateCDTrack(audio, 0, 588);
    const boost::intrusive_ptr<CDDocument> none;
    // The table owns the actions through its pointers. Text identifiers outside the known fields,
    // 9 and -1 here, add no field name, which leaves the trailing space after "Set Track" and "Set
    // Disc".
    const struct {
        boost::intrusive_ptr<zvundo::Action> action;
        const char* name;
    } rows[] = {
        {new app::AddTracksAction(none, {}, {}, -1), "Add CD Tracks"},
        {new app::MoveCDTracksAction(none, {}, 0), "Move CD Tracks"},
        {new app::RemoveAllTracksAction(none), "Remove All CD Tracks"},
        {new app::RemoveTracksAction(none, {}), "Remove CD Tracks"},
        {new app::SetDiscGenreCodeAction(sequence, 1), "Set Disc Genre Code"},
        {new app::SetDiscStringAction(sequence, hbe::kCDTextID_ISRC, u"x"), "Set Disc ISRC"},
        {new app::SetDiscStringAction(sequence, hbe::kCDTextID_MCN, u"x"), "Set Disc MCN"},
        {new app::SetTrackGenreCodeAction(sequence, track, 1), "Set Track Genre Code"},
        {new app::SetTrackPauseAction(sequence, track, 1), "Set Track Pause"},
        {new app::SetTrackStringAction(sequence, track, hbe::kCDTextID_Genre, u"", u"x"), "Set Track Genre"},
        {new app::SetTrackStringAction(sequence, track, hbe::CDTextID(9), u"", u"x"), "Set Track "},
        {new app::SetDiscStringAction(sequence, hbe::CDTextID(-1), u"x"), "Set Disc "},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Utf8(row.action->GetActionString()), row.name);
        // The type is the same for edits of the track list, the disc and a track.
        EXPECT_EQ(Utf8(row.action->GetActionType()), "M;Open") << row.name;
    }
}

TEST_F(CDLayout, LayoutRecordNumbersFilesByFirstUse)
{
    auto layout = Layout();
    auto a = Source(u"A", 44100), b = Source(u"B", 44100);
    // The first document comes back as the third track, so file numbers and track numbers must
    // differ.
    layout->AddCDTracksFromDocuments({a, b, a}, -1, true);
    layout->SetDiscProperty(hbe::kCDTextID_Artist, u"Band");
    const auto info = layout->CreateLayoutInfo(true);
    ASSERT_EQ(info->tracks.size(), 3u);
    std::vector<uint32_t> ids, indexes;
    for (const auto& t : info->tracks) {
        ids.push_back(t->fileID);
        indexes.push_back(t->index);
    }
    // A file gets its number, counted from 0, when it is first met, and keeps it when it is used
    // again: A is 0, B is 1, A is 0. Track indexes count from 1 and do not repeat.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(indexes, (std::vector<uint32_t>{1, 2, 3}));
    // The track covers the whole one-second file, so the out point equals its length.
    EXPECT_EQ(info->tracks[0]->sourceOutPoint, 44100);
    EXPECT_EQ(info->tracks[0]->pause, 88200);
    EXPECT_EQ(Utf8(info->artist), "Band");
    // No disc title was set, and the record leaves the name empty even though a new layout has a
    // numbered display name.
    EXPECT_TRUE(info->name.empty());
}

} // namespace
