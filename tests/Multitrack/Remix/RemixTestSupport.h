/*
 * Gives each test a session that is registered with the document manager, active, and holds one
 * clip of music. The music is generated once for each suite and shared by its tests, while
 * session, track and clip are made anew. A test starts a remix, calls Settle so that the jobs end
 * and their callbacks run on this thread, and then reads the outcome from the clip or through
 * List(). TearDown settles as well, so that no job is left working on a session that is being
 * closed.
 */
#pragma once
// What the remix suites share: a session at 44.1 kHz with one clip of the generated music (64 s),
// active in the document manager, waiting for every job, and remix settings.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "GeneratedMusic.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "TestAssets.h"
#include "Asset/AssetSpecifier.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"

namespace remixtest {

using namespace sessiontest;
namespace remix = app::MusicRetargetUtils;
using Settings = hbe::ClipMusicRetargetParameters;
using Rational = Settings::Rational;
using ResultsPtr = std::shared_ptr<hvc::components::MusicRetargetResults>;
using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

constexpr int kRate = 44100;

inline bool Idle() { return hbe::AsyncQueueManager::IsIdle(); }

inline boost::intrusive_ptr<hbe::AudioSourceSequence> Music(double seconds)
{
    // The reading callback holds a share of the samples, so they live as long as the sequence that
    // reads them. Two channels are read, and the length is taken from the first.
    const auto music = std::make_shared<std::vector<std::vector<float>>>(hvtest::GenerateMusic(kRate, seconds));
    return rendertest::Generated(2, int64_t((*music)[0].size()), kRate,
                                 [music](int c, int64_t i) { return (*music)[size_t(c)][size_t(i)]; });
}

/// What the callbacks of remix requests heard.
struct Heard {
    int calls = 0;
    bool success = false;
    ResultsPtr results;
    remix::RemixCallback Callback()
    {
        // The callback points back at this object, which therefore has to stay in place until the
        // request has answered. A second answer overwrites the first, but the count shows it.
        return [this](bool ok, const ResultsPtr& r) {
            ++calls;
            success = ok;
            results = r;
        };
    }
};

class RemixSessionTest : public ::testing::Test {
protected:
    // The detached pointer owns one reference, given back by hand after the last test of the
    // suite, so nothing is left to be released when static objects are destroyed.
    static void SetUpTestSuite() { music_ = Music(64.0).detach(); }
    static void TearDownTestSuite() { intrusive_ptr_release(music_); }

    void SetUp() override
    {
        // Settle runs the main thread's queue from the test's own thread, so that thread is
        // registered before anything is made.
        zvcore::threads::RegisterMainThread();
        session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(SessionPath(u"Remix.hvsx")), kRate,
                                                     zvmediatypes::CreateStereoChannelLayout(), false);
        session->GetMultitrackSequence()->SetDuration(200 * int64_t(kRate));
        track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, kRate), u"Track");
        session->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        clip = AddMusicClip(music_);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    void TearDown() override
    {
        // The jobs have to end while the session is still active and registered; only then is it
        // deactivated, marked ready for closing and removed.
        EXPECT_TRUE(Settle());
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        session->SetDocumentReadyForClose();
        manager.RemoveDocuments({session});
    }

    AudioClipPtr AddMusicClip(const boost::intrusive_ptr<hbe::AudioSourceSequence>& source, int64_t start = kRate)
    {
        // The clip shows its source in full from offset 0; by default the 64 s of music lie from 1
        // s to 65 s of the 200 s session.
        const AudioClipPtr made = hbe::AudioSourceSequenceClip::CreateClip(
            start, start + source->GetDuration(), 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, kRate), source);
        session->GetMultitrackSequence()->AddAudioSourceSequenceClip(made, track, true, false);
        return made;
    }

    /// Every job ended and its end heard, also of the jobs those ends started.
    static bool Settle()
    {
        // The end of one job, heard when the queue runs, can start another, so one wait is not
        // enough. Gives up with false when a wait fails or jobs are still turning up after 50
        // rounds.
        for (int round = 0; round < 50; ++round) {
            if (!assettest::PumpUntil(Idle))
                return false;
            zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
            if (Idle())
                return true;
        }
        return false;
    }

    static Settings Remix(double seconds, bool enabled = true)
    {
        Settings settings;
        settings.musicRetargetingEnabled = enabled;
        // Kept to whole milliseconds, anything finer is cut off: 30.0 becomes 30000/1000, which
        // equals 30.
        settings.targetDuration = Rational(int64_t(seconds * 1000), 1000);
        settings.sourceClipDuration = Rational(64);
        return settings;
    }

    hbe::PropertyList& List() const { return *clip->GetPropertyList(); }

    static inline hbe::AudioSourceSequence* music_ = nullptr;
    SessionPtr session;
    TrackPtr track;
    AudioClipPtr clip;
};

} // namespace remixtest
