#include "SessionAlignEdits.h"

#include <map>

#include "Asset/MultitrackAsset.h"
#include "CommandRunner.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/Clip.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/VoxmatchAnalyzeOperation.h"

namespace hvhost {

namespace {

const char* StatusName(int status)
{
    switch (status) {
    case hbe::kAsyncOperationStatus_Completed:
        return "completed";
    case hbe::kAsyncOperationStatus_Cancelled:
        return "cancelled";
    case hbe::kAsyncOperationStatus_Failed:
        return "failed";
    default:
        return "not run";
    }
}

} // namespace

bool AlignClips(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (words.size() < 3 || !edit.Options(words, 3, {"band"}, options))
        return edit.Usage();
    int band = 0;
    if (options.count("band")) {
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
        clips[i] = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
        if (!clips[i])
            return edit.Fail(words[size_t(i) + 1] + " is not an audio clip");
    }
    const SessionEdit::SessionPtr& session = edit.Session();
    const hbe::AsyncOperationPtr before = session->GetAsset()->GetCurrentProcessingJob(false);
    // The output ends at the reference's length; nothing goes into the session yet.
    session->AlignClipsWithVoxmatch(clips[0], band, clips[1], 0, 0, true, false);
    const hbe::AsyncOperationPtr job = session->GetAsset()->GetCurrentProcessingJob(false);
    if (!job || job == before)
        return edit.Fail("nothing to align: a clip whose stretch covers its whole source (a looped clip) cannot be "
                         "aligned, or no temporary file could be made");
    Settle();
    int renders = 0;
    boost::intrusive_ptr<hbe::VoxmatchAnalyzeOperation> analysis =
        dynamic_cast<hbe::VoxmatchAnalyzeOperation*>(job.get());
    if (auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get()))
        for (size_t i = 0; i < multi->GetOperationCount(); ++i) {
            const hbe::AsyncOperationPtr child = multi->GetOperation(i);
            if (dynamic_cast<hbe::AudioOfflineProcessRenderOperation*>(child.get()) &&
                child->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed)
                ++renders;
            if (auto* found = dynamic_cast<hbe::VoxmatchAnalyzeOperation*>(child.get()))
                analysis = found;
        }
    edit.Out() << u"  renders " << static_cast<long long>(renders) << zvcore::endl;
    if (!analysis) {
        const zvcore::UTF16String why = job->GetOperationError().GetErrorText();
        return edit.Fail("a clip's render did not complete, so no analysis ran" +
                         (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    edit.Out() << u"  analysis " << StatusName(analysis->GetOperationStatus()) << u" length "
               << static_cast<long long>(analysis->GetOutputLength()) << zvcore::endl;
    if (analysis->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = analysis->GetOperationError().GetErrorText();
        return edit.Fail("the alignment did not complete" + (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    return true;
}

} // namespace hvhost
