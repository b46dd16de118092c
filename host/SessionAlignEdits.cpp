/*
 * Aligns one clip's speech to another's timing by starting a job on the session, waiting for it
 * and reporting what came of it. The call that starts the job hands nothing back here, so
 * AlignClips works by comparison: it notes the current processing job, the open waveform documents
 * and the rows beforehand, and looks for what is new afterwards. Options and clips are checked
 * before the job starts, so a rejected command renders nothing.
 */
#include "SessionAlignEdits.h"

#include <algorithm>
#include <map>
#include <set>

#include "Asset/MultitrackAsset.h"
#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "EditSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/Clip.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/VoxmatchAnalyzeOperation.h"

namespace hvhost {

namespace {

/// The waveform documents open now.
std::set<app::WaveDocument*> OpenWaveDocuments()
{
    // The set holds plain pointers and keeps no document alive. An older set is good only for
    // comparing identities; its entries must not be dereferenced once documents may have closed.
    std::set<app::WaveDocument*> documents;
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
        if (auto* document = dynamic_cast<app::WaveDocument*>(it->get()))
            documents.insert(document);
    return documents;
}

} // namespace

bool AlignClips(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    // Words 0 to 2 are the verb and the two clips, so options are read from word 3 on.
    if (words.size() < 3 || !edit.Options(words, 3, {"band", "add", "out"}, options))
        return edit.Usage();
    if (options.count("add") && options["add"] != "0" && options["add"] != "1")
        return edit.Usage();
    // add=0 is accepted and means the same as leaving the option out.
    const bool add = options.count("add") && options["add"] == "1";
    // Checked here although the file is written last, so that a wrong name is reported before any
    // rendering.
    if (options.count("out") && !IsWaveFileName(options["out"]))
        return edit.Fail(NotAWaveFileName(options["out"]));
    int band = 0;
    if (options.count("band")) {
        // std::stoi throws when the text has no leading number or the number does not fit an int;
        // both give the usage text. A number that parses but is out of range, such as 120, gets
        // the message below.
        try {
            band = std::stoi(options["band"]);
        } catch (const std::exception&) {
            return edit.Usage();
        }
        if (band < 0 || band > 100)
            return edit.Fail("the band is a percentage, 0 to 100");
    }
    using AudioClipPtr = app::MultitrackDocument::AudioClipPtr;
    AudioClipPtr clips[2];
    for (int i = 0; i < 2; ++i) {
        const SessionEdit::ClipPtr clip = edit.ClipNamed(words[size_t(i) + 1]);
        if (!clip)
            return false;
        // Index 0 is the reference and index 1 the clip to align; the call below depends on that
        // order. The cast gives null for a clip of another type.
        clips[i] = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
        if (!clips[i])
            return edit.Fail(words[size_t(i) + 1] + " is not an audio clip");
    }
    const SessionEdit::SessionPtr& session = edit.Session();
    // Without this, a job that was already current would be taken for the alignment when the call
    // below starts nothing.
    const hbe::AsyncOperationPtr before = session->GetAsset()->GetCurrentProcessingJob(false);
    const std::set<app::WaveDocument*> documentsBefore = OpenWaveDocuments();
    const std::vector<SessionEdit::TrackPtr> rowsBefore = edit.Rows();
    // The output ends at the reference's length.
    session->AlignClipsWithVoxmatch(clips[0], band, clips[1], 0, 0, true, add);
    // Fetched before Settle, while the new job is still the current one; keeping the pointer lets
    // its status and children be read after it has finished.
    const hbe::AsyncOperationPtr job = session->GetAsset()->GetCurrentProcessingJob(false);
    if (!job || job == before)
        return edit.Fail("nothing to align: a clip whose stretch covers its whole source (a looped clip) cannot be "
                         "aligned, or no temporary file could be made");
    Settle();
    int renders = 0;
    // The job may be the analysis itself or a group that contains it. This cast covers the first
    // case and leaves null otherwise; the loop below covers the second.
    boost::intrusive_ptr<hbe::VoxmatchAnalyzeOperation> analysis =
        dynamic_cast<hbe::VoxmatchAnalyzeOperation*>(job.get());
    if (auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get()))
        for (size_t i = 0; i < multi->GetOperationCount(); ++i) {
            const hbe::AsyncOperationPtr child = multi->GetOperation(i);
            // Only completed renders are counted: if one of two fails, the line says 1.
            if (dynamic_cast<hbe::AudioOfflineProcessRenderOperation*>(child.get()) &&
                child->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed)
                ++renders;
            if (auto* found = dynamic_cast<hbe::VoxmatchAnalyzeOperation*>(child.get()))
                analysis = found;
        }
    edit.Out() << u"  renders " << static_cast<long long>(renders) << zvcore::endl;
    if (!analysis) {
        // With no analysis to ask, the reason comes from the job as a whole; once there is one,
        // its own error text is used.
        const zvcore::UTF16String why = job->GetOperationError().GetErrorText();
        return edit.Fail("a clip's render did not complete, so no analysis ran" +
                         (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    edit.Out() << u"  analysis " << OperationStatusName(analysis->GetOperationStatus()) << u" length "
               << static_cast<long long>(analysis->GetOutputLength()) << zvcore::endl;
    if (analysis->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = analysis->GetOperationError().GetErrorText();
        return edit.Fail("the alignment did not complete" + (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    // The completion opened the aligned audio as a new document (not made the active one).
    boost::intrusive_ptr<app::WaveDocument> document;
    // A document that is not in the earlier set is taken as the result. The counted pointer then
    // holds it through the printing and the file write.
    for (app::WaveDocument* open : OpenWaveDocuments())
        if (!documentsBefore.count(open))
            document = open;
    if (!document || !document->GetWaveAsset())
        return edit.Fail("the aligned audio did not become a document");
    edit.Out() << u"  document \"" << document->GetWaveAsset()->GetDisplayName(false) << u"\" duration "
               << static_cast<long long>(document->GetDuration()) << zvcore::endl;
    if (add) {
        const std::vector<SessionEdit::TrackPtr> rows = edit.Rows();
        // Rows are compared by identity, so the new one is found wherever it was inserted. With A,
        // B before and A, N, B now, the offset is 1 and the printed row number 2.
        const auto added = std::find_if(rows.begin(), rows.end(), [&](const SessionEdit::TrackPtr& row) {
            return std::find(rowsBefore.begin(), rowsBefore.end(), row) == rowsBefore.end();
        });
        if (added == rows.end())
            return edit.Fail("the aligned audio did not become a track");
        edit.Out() << u"  new track " << static_cast<long long>(added - rows.begin() + 1) << u" \"" << (*added)->GetName()
                   << u"\"";
        const std::vector<SessionEdit::ClipPtr> trackClips = SessionEdit::ClipsOf(*added);
        // A new row without clips is still a success; its line just ends after the name.
        if (!trackClips.empty())
            edit.Out() << u" clip " << edit.NameOfClip(trackClips.front()) << u" start "
                       << static_cast<long long>(trackClips.front()->GetStartTime()) << u" end "
                       << static_cast<long long>(trackClips.front()->GetEndTime());
        edit.Out() << zvcore::endl;
    }
    if (options.count("out")) {
        hbe::AudioFileWriteSettings settings;
        // Floating-point samples are written without rounding to integers, and peaks above full
        // scale are kept.
        settings.sampleType = pliox::kAudioSampleType_32BitFloat;
        zvcore::UTF16String error;
        // The last step: if the write fails the verb fails, but the new document and any new track
        // stay.
        if (!hbe::WriteAudioFile(options["out"], *document->GetWaveAsset()->GetAudioSourceSequence(false), 0, -1,
                                 settings, &error))
            return edit.Fail("cannot write \"" + options["out"] + "\": " + zvcore::UTF16to8(error));
        edit.Out() << u"  wrote " << options["out"] << zvcore::endl;
    }
    return true;
}

} // namespace hvhost
