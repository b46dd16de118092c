// The sound panel's state through a session file: clips carrying mix types, user presets and pan
// section state, and the session's configuration presets, saved to a real ".hvsx" file through the
// native session module and reopened as the editor opens it; the panel reads the same values.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Document/DocumentManager.h"
#include "Export/SessionExport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "NativeSessionFiles.h"
#include "OpenTestSupport.h"
#include "Session/SessionOpener.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionUIState.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SectionModelPan.h"
#include "Tonewise/SessionHandler.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "tonewise/SectionParams.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

namespace tw = app::Tonewise;
using namespace app::session;
template <class T>
using Ptr = boost::intrusive_ptr<T>;
using P = tonewise::SectionModelPanParams;
using Presets = tw::SessionHandler::Presets;

/// What the panel reads of one clip: mode, type, user preset, and the pan section's switch, pan
/// and the clip's own pan.
using PanelView = std::tuple<std::string, int, std::string, float, float, float>;

// Builds fresh models over the clip on each call, so what it returns comes from the state the clip
// carries and not from the models that set it. The mode has to be read first because the pan model
// is constructed for that mode. The checks are EXPECT and not ASSERT, since ASSERT can't be used
// in a function that returns a value.
PanelView Read(const Ptr<hbe::AudioSourceSequenceClip>& clip)
{
    const Ptr<tw::MixTypeClipModel> mix = new tw::MixTypeClipModel(clip);
    std::string mode;
    tonewise::ClipType type = tonewise::kClipType_NotSet;
    zvcore::utility::Guid preset;
    EXPECT_EQ(mix->GetAdjustmentsMode(mode), 0);
    EXPECT_EQ(mix->GetClipType(type), 0);
    EXPECT_EQ(mix->GetUserPresetGuid(preset), 0);
    const Ptr<tw::SectionModelPan> pan = new tw::SectionModelPan(mode, clip, false);
    // Start values outside the normalized range of 0 to 1: a getter that returned 0 without
    // writing its output would show up in the comparison.
    float enabled = -1.0f, value = -1.0f;
    EXPECT_EQ(pan->GetParamNormalized(P::kEnabled, enabled), 0);
    EXPECT_EQ(pan->GetParamNormalized(P::kPan, value), 0);
    // The last item is the pan of the clip's own volume component, on a different scale from the
    // section's value: a normalized 0.75 appears there as 50.
    return {mode, int(type), preset.AsStdString(), enabled, value, clip->GetVolumeComp()->GetParam(hbe::AudioGainComp::kPan)};
}

class TonewiseSessionFile : public opentest::OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        module_.emplace();
    }
    // The order matters: documents are marked ready to close and let go while the base fixture is
    // still up, and the native module goes last because everything before it may still depend on
    // it.
    void TearDown() override
    {
        for (const auto& document : opened_)
            document->SetDocumentReadyForClose();
        opened_.clear();
        OpenTest::TearDown();
        module_.reset();
    }

    /// Opens the file as the editor does and makes it the active document.
    Ptr<app::MultitrackDocument> Open(const std::string& path)
    {
        // On failure the error text goes into the test log and null is returned, so callers assert
        // on the result before using it.
        hbe::ExtendedErrorInfo error;
        SessionOpener opener;
        const Ptr<app::MultitrackDocument> document = opener.DoCreateDocument(Spec(path), error, nullptr);
        EXPECT_TRUE(document) << zvcore::UTF16to8(error.GetErrorText());
        if (document) {
            opened_.push_back(document);
            manager.AddDocuments({document});
            // SessionHandler takes no document in its constructor; the test expects it to find
            // this active one.
            manager.SetActiveDocument(document);
        }
        return document;
    }
    /// Saves the document as `path` through the native module, run as a job of the document.
    bool SaveAs(const Ptr<app::MultitrackDocument>& document, const std::string& path)
    {
        const auto operation = CreateMTExportOperation(
            zvcore::UTF8to16(path), document, app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native),
            hbe::ExportConstants::kExportType_SaveAs, SessionExportFlags(0x34), document->GetSessionUIState());
        if (!operation)
            return false;
        document->StartAsyncOperation(operation, {}, 50);
        // Runs the main thread's queue while waiting, so work the job posts there can proceed. The
        // wait ends when the async queue is idle or after 20 seconds.
        EXPECT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([] { return hbe::AsyncQueueManager::IsIdle(); },
                                                                     std::chrono::seconds(20)));
        // An idle queue only says that the job ended; its status tells whether the save succeeded.
        return operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    }
    static std::vector<Ptr<hbe::AudioSourceSequenceClip>> Clips(const Ptr<app::MultitrackDocument>& document)
    {
        std::vector<Ptr<hbe::AudioSourceSequenceClip>> clips;
        // 3 is the track id the test writes into its session record. Without such a track the
        // result is empty, and a clip of another kind stays in the list as null, so callers check
        // both the size and the entries.
        const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(
            document->GetMultitrackSequence()->GetAudioTrackGroup()->GetAudioTrackFromID(3));
        if (track)
            for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it)
                clips.push_back(boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(*it));
        return clips;
    }

private:
    std::optional<nativesession::Module> module_;
    // Holds a reference to each opened document until TearDown, including one the test has already
    // removed from the manager.
    std::vector<Ptr<app::MultitrackDocument>> opened_;
};

TEST_F(TonewiseSessionFile, ThePanelReadsTheSameAfterASaveAndReopen)
{
    // A session of one track with two clips of one file.
    Ptr<SessionInfo> record(new SessionInfo);
    record->sampleRate = 48000;
    record->masterChannels = zvmediatypes::CreateStereoChannelLayout();
    Ptr<WaveFileInfo> file(new WaveFileInfo);
    file->fileId = 1;
    file->path = zvcore::UTF8to16(Wav("a.wav", 2, 48000));
    record->files.push_back(file);
    Ptr<AudioTrackInfo> track(new AudioTrackInfo);
    track->id = 3;
    track->trackType = kTrackType_AudioClip;
    track->index = 1;
    track->parameter.name = u"Voice";
    track->audio.channelCount = 2;
    record->audioTracks.push_back(track);
    // The clips lie end to end: the first covers 0 to 24000, the second 24000 to 48000. Both refer
    // to the file by its id, 1.
    for (uint32_t i = 0; i < 2; ++i) {
        Ptr<ClipInfo> clip(new ClipInfo);
        clip->index = i;
        clip->fileId = 1;
        clip->startTime = int64_t(i) * 24000;
        clip->duration = 24000;
        clip->name = i ? u"second" : u"first";
        track->clips.push_back(clip);
    }
    const std::string first = PathOf("S.hvsx"), second = PathOf("T.hvsx");
    ASSERT_TRUE(nativesession::WriteSession(record, first));

    const Ptr<app::MultitrackDocument> original = Open(first);
    ASSERT_TRUE(original);
    const auto clips = Clips(original);
    ASSERT_EQ(clips.size(), 2u);
    ASSERT_TRUE(clips[0] && clips[1]);

    // Dialogue with a user preset and its pan section off at a quarter; music panned right.
    const zvcore::utility::Guid preset = zvcore::utility::Guid::Create();
    const Ptr<tw::MixTypeClipModel> dialogue = new tw::MixTypeClipModel(clips[0]);
    // Only the mode is set here; the clip type is expected to follow from it, as Dialog below.
    ASSERT_EQ(dialogue->SetAdjustmentsMode("mode_dialogue"), 0);
    ASSERT_EQ(dialogue->SetUserPresetGuid(preset), 0);
    const Ptr<tw::SectionModelPan> left = new tw::SectionModelPan("mode_dialogue", clips[0], false);
    // The pan is set before the section is switched off, and the stored 0.25 must still be
    // readable afterwards.
    ASSERT_EQ(left->SetParamNormalized(P::kPan, 0.25f), 0);
    ASSERT_EQ(left->SetParamNormalized(P::kEnabled, 0.0f), 0);
    // The models for the second clip are temporaries that end with their statements, so their
    // values have to live on the clip. Its section switch is never set and is expected to read as
    // on.
    ASSERT_EQ(Ptr<tw::MixTypeClipModel>(new tw::MixTypeClipModel(clips[1]))->SetAdjustmentsMode("mode_music"), 0);
    ASSERT_EQ(Ptr<tw::SectionModelPan>(new tw::SectionModelPan("mode_music", clips[1], false))
                  ->SetParamNormalized(P::kPan, 0.75f),
              0);

    tonewise::Preset<tonewise::ConfigPresetData> configuration;
    configuration.presetGuid = zvcore::utility::Guid::Create();
    configuration.name = "Interview";
    configuration.data.modeID = "mode_dialogue";
    configuration.data.models["model_pan"].SetValue("amount", 0.5);
    {
        // The handler is gone before the save, so the presets must be kept by the session itself
        // for the new handler at the end to find them.
        const Ptr<tw::SessionHandler> handler = new tw::SessionHandler();
        ASSERT_EQ(handler->GetDocument(), original);
        handler->SetConfigurations({configuration}, true);
    }

    const std::vector<PanelView> before{Read(clips[0]), Read(clips[1])};
    // Literal values are checked before the save, because the later comparison alone would also
    // pass if both reads were wrong in the same way. With the section off, the clip's own pan
    // stays 0 although the section still holds 0.25.
    EXPECT_EQ(before[0], PanelView("mode_dialogue", tonewise::kClipType_Dialog, preset.AsStdString(), 0.0f, 0.25f, 0.0f));
    // A clip without a user preset reads as the default Guid. With the section on, 0.75 is halfway
    // between centre and full right, giving 50.
    EXPECT_EQ(before[1], PanelView("mode_music", tonewise::kClipType_Music, zvcore::utility::Guid().AsStdString(), 1.0f,
                                   0.75f, 50.0f));

    ASSERT_TRUE(SaveAs(original, second));
    // Closed in the editor before the file is opened again.
    manager.SetActiveDocument(nullptr);
    manager.RemoveDocument(original);
    const Ptr<app::MultitrackDocument> reopened = Open(second);
    ASSERT_TRUE(reopened);
    const auto read = Clips(reopened);
    ASSERT_EQ(read.size(), 2u);
    ASSERT_TRUE(read[0] && read[1]);
    EXPECT_EQ(Read(read[0]), before[0]);
    EXPECT_EQ(Read(read[1]), before[1]);
    EXPECT_TRUE(tw::MixTypeUtils::HasClipsOfType(tonewise::kClipType_Music, reopened));

    // A new handler attaches to the reopened document, which Open made active, so these presets
    // can only come from that document.
    const Ptr<tw::SessionHandler> handler = new tw::SessionHandler();
    ASSERT_EQ(handler->GetDocument(), reopened);
    Presets presets;
    ASSERT_TRUE(handler->GetConfigurations(presets));
    EXPECT_EQ(presets, Presets{configuration});
}

} // namespace
