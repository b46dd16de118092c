// The loudness section as the panel drives it: 20 clips, each on a generated one-minute 48 kHz
// stereo float WAV file of its own, matched to -23 LUFS by one panel write (automatic matching on
// for the selected clips' section, the library's parameter action on the session's history), its
// measurements awaited, beside the same measurement made and applied plainly: the session's clip
// loudness measurement of the same clips, each clip a job of its own as the panel's are
// (MatchClipVolumeHelper::MeasureLoudness per clip, ITU-R BS.1770), then each clip's gain set to
// reach the target in one step of the history, the two sides alternated. Each turn starts with
// every clip at 0 dB and, for the panel, with its measurements discarded, so both measure every
// clip again: the panel adds only its bookkeeping to the same measurement.
//
// Options: --files=N, --seconds=N, --pairs=N; --tiny: four one-second files, one pair, a smoke run.
//
// Ends with one RESULT line: panel_loudness (the panel's time / the plain measurement and match's,
// goal at most 1.1).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Asset/AssetSpecifier.h"
#include "Batch/Loudness/MatchClipVolumeHelper.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Multitrack/Document/DocumentActionHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Tonewise/SectionModelLoudness.h"
#include "Undo/MultiUndoer.h"
#include "common/BenchCommon.h"
#include "common/DocumentBenchRun.h"
#include "common/QueuedOperation.h"
#include "common/SourceAudio.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "tonewise/Actions.h"
#include "tonewise/SectionMultiModel.h"
#include "tonewise/SectionParams.h"
#include "zvundo/MultiAction.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kClipsPerTrack = 10;
using Params = tonewise::SectionModelLoudnessParams;

int gFiles = 20;
double gSeconds = 60;
int gPairs = 3;
hvbench::DocumentBenchRun gRun;
boost::intrusive_ptr<app::MultitrackDocument> gSession;
std::vector<app::MatchClipVolumeHelper::ClipPtr> gClips;
std::vector<boost::intrusive_ptr<app::Tonewise::SectionModelLoudness>> gModels;
boost::intrusive_ptr<tonewise::SectionMultiModel> gPanel;

bool SetUp()
{
    const auto frames = int64_t(gSeconds * kRate);
    gSession = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(zvcore::UTF8to16(gRun.File("bench.hvsx"))),
                                                  kRate, zvmediatypes::CreateStereoChannelLayout(), false);
    if (!gSession)
        return false;
    gPanel = new tonewise::SectionMultiModel("mode_dialogue");
    boost::intrusive_ptr<hbe::AudioClipTrack> track;
    for (int f = 0; f < gFiles; ++f) {
        const double level = 0.02 + 0.3 * double(f % 17) / 17.0;
        const hvbench::ChannelBuffers tones = hvbench::MakeTones(kChannels, frames, kRate, {level, level / 2, level / 10});
        const std::string path = gRun.File("clip" + std::to_string(f) + ".wav");
        if (!hvbench::WriteFloatWav(path, tones, kRate, frames))
            return false;
        const auto source = hvbench::OpenFileSequence(path);
        if (!source)
            return false;
        if (f % kClipsPerTrack == 0) {
            track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(kChannels, kRate), u"Track");
            gSession->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        }
        const int64_t start = int64_t(f % kClipsPerTrack) * (frames + kRate);
        auto clip = hbe::AudioSourceSequenceClip::CreateClip(start, start + frames, 0, source->GetAudioFormat(), source);
        if (!gSession->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false))
            return false;
        gClips.push_back(clip);
        gModels.push_back(new app::Tonewise::SectionModelLoudness("mode_dialogue", {}, clip, gSession, false));
        gModels.back()->SetActive(true);
        gPanel->AddModel(gModels.back());
    }
    return true;
}

void ResetGains()
{
    for (const auto& clip : gClips)
        static_cast<hbe::AudioClip*>(clip.get())->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, 1.0f);
}

bool AllMeasured()
{
    for (const auto& model : gModels) {
        float status = 0.0f, physical = 0.0f;
        model->GetParamNormalized(Params::kAnalysisStatus, status);
        model->ToPhysical(Params::kAnalysisStatus, status, physical);
        if (physical != 1.0f)
            return false;
    }
    return true;
}

void PanelMatch()
{
    // Off, with the measurements gone: the next write measures every clip again.
    gPanel->SetParamNormalized(Params::kAutoMatch, 0.0f);
    gPanel->SetParamNormalized(Params::kDiscardMeasurement, 1.0f);
    ResetGains();
    const size_t before = gSession->GetUndoer()->size();
    const bool posted = app::DocumentActionHelper::ExecuteActionOnDocument(
        gSession, tonewise::CreateSetModelParamAction(gPanel, Params::kAutoMatch, 1.0f, u"Auto-Match Loudness"));
    if (!posted || !gRun.PumpUntil([] { return AllMeasured() && !gSession->IsBusy(); }) ||
        gSession->GetUndoer()->size() != before + 1)
        std::fprintf(stderr, "panel_loudness: the panel did not match the clips in one step\n");
}

void ClipMatch()
{
    ResetGains();
    const size_t before = gSession->GetUndoer()->size();
    std::map<const hbe::Clip*, float> readings;
    app::MatchClipVolumeHelper(gSession, gClips, zvcore::utility::Guid::Create())
        .MeasureLoudness(
            [&readings](const app::MatchClipVolumeHelper::ClipPtr& clip,
                        const app::MatchClipVolumeHelper::StatisticResultData* data) {
                float reading = NAN;
                if (data)
                    app::MatchVolumeUtils::GetAnalysisValueForMatchVolumeType(
                        *data, app::MatchVolumeUtils::kMatchType_ITU1770, reading);
                readings[clip.get()] = reading;
            },
            true, nullptr, nullptr);
    if (!gRun.PumpUntil([&] { return readings.size() == gClips.size() && !gSession->IsBusy(); })) {
        std::fprintf(stderr, "panel_loudness: the clips were not measured\n");
        return;
    }
    boost::intrusive_ptr<zvundo::MultiAction> step(new zvundo::MultiAction(u"Match Clip Loudness"));
    for (const auto& clip : gClips) {
        const float reading = readings[clip.get()];
        if (!std::isfinite(reading))
            continue;
        const auto gain = static_cast<hbe::AudioClip*>(clip.get())->GetVolumeComp();
        if (const auto editor = app::AudioComponentEditor::Create(gain))
            if (auto action = editor->CreateSetParameterAction(
                    "Set Clip Gain", hbe::AudioGainComp::kVolume, gain->GetParam(hbe::AudioGainComp::kVolume),
                    std::pow(10.0f, (-23.0f - reading) / 20.0f), [] {}))
                step->AddAction(action);
    }
    gSession->GetUndoer()->PostAction(step);
    if (gSession->GetUndoer()->size() != before + 1)
        std::fprintf(stderr, "panel_loudness: the clip match did not post its step\n");
}

void PanelVsMatch(benchmark::State& state)
{
    hvbench::Alternation pairs;
    for (auto _ : state)
        pairs.Run(PanelMatch, ClipMatch);
    hvbench::Judge(state, pairs, "panel_loudness", hvbench::AtMost(1.1));
}

} // namespace

int main(int argc, char** argv)
{
    hvbench::Init(&argc, argv);
    std::string value;
    if (hvbench::TakeOption(&argc, argv, "files", value))
        gFiles = std::max(1, std::atoi(value.c_str()));
    if (hvbench::TakeOption(&argc, argv, "seconds", value))
        gSeconds = std::max(0.1, std::atof(value.c_str()));
    if (hvbench::TakeOption(&argc, argv, "pairs", value))
        gPairs = std::max(1, std::atoi(value.c_str()));
    gFiles = hvbench::Size(gFiles, 4);
    gSeconds = hvbench::Size(gSeconds, 1.0);
    if (!gRun.Start("hv-panel-loudness", {.mediaHost = false}) || !SetUp()) {
        std::fprintf(stderr, "panel_loudness: the session could not be made\n");
        return 1;
    }
    std::printf("%d clips of %.0f s\n", gFiles, gSeconds);
    hvbench::RegisterPairs("panel_loudness_vs_clip_match", PanelVsMatch, hvbench::Pairs(gPairs), benchmark::kMillisecond);
    hvbench::RunBenchmarks(&argc, argv);
    gPanel.reset();
    gModels.clear();
    gClips.clear();
    if (gSession)
        gSession->SetDocumentReadyForClose();
    gSession.reset();
    gRun.CloseDocuments({});
    gRun.Stop();
    return hvbench::Finish();
}
