// Questions about lists of documents and their bulk operations (who is asked, who is changed), the
// nesting burn count, the copy of time settings and whether the manager holds a document.
#include <vector>

#include <gtest/gtest.h>

#include "Document/BurningAudio.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "WaveDocumentTestSupport.h"

namespace {

using namespace wavedoctest;
using app::Document;
namespace utils = app::DocumentUtils;

/// A document whose alert and busy state are the test's, counting how often they are asked and
/// what is done to it.
class ProbeDocument : public Document {
public:
    // Builds the document in the state asked for. The alert goes through the base class, so
    // clearing it later runs the real code, while the busy state is just a field of the probe.
    static boost::intrusive_ptr<ProbeDocument> Make(AlertType alert, BusyType busy)
    {
        boost::intrusive_ptr<ProbeDocument> document(new ProbeDocument(busy));
        if (alert != kAlertType_None)
            document->CreateAlert(u"Look.", alert, true);
        // The callback is stored in the document itself. Capturing the counted pointer would make
        // the document hold a reference to itself and never be freed, so a plain pointer is
        // captured. It stays valid as long as the document that owns the callback.
        ProbeDocument* self = document.get();
        document->SetAlertResponseFxn([self](bool response) {
            self->responses.push_back(response);
            // With true as the answer the alert does go away, as the check after ClearDocAlerts
            // shows.
            return true;
        });
        return document;
    }

    const zvcore::utility::Guid& GetType() const override { return type_; }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return nullptr; }
    int64_t GetDuration() const override { return 0; }
    AlertType GetAlertType() const override
    {
        // Counts the question before the base class answers it. The counter is mutable because the
        // getter is const.
        ++alertQuestions;
        return Document::GetAlertType();
    }
    BusyType GetBusyType() const override
    {
        ++busyQuestions;
        return busy_;
    }
    void CancelBusy() override
    {
        ++cancels;
        // Cancelling takes effect at once, so a cancelled probe reports itself idle from then on.
        busy_ = kBusyType_None;
    }

    mutable int alertQuestions = 0;
    mutable int busyQuestions = 0;
    int cancels = 0;
    std::vector<bool> responses;

private:
    explicit ProbeDocument(BusyType busy) : Document(u"ProbeDocument", kDocumentCreation_None), busy_(busy) {}
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}

    BusyType busy_;
    zvcore::utility::Guid type_;
};
using ProbePtr = boost::intrusive_ptr<ProbeDocument>;

/// The settings the documents read are up.
class DocumentListUtils : public WaveDocumentTest {};

// A vector of derived pointers does not convert to a vector of base pointers, so the elements are
// copied one by one. The copies refer to the same documents, which is why the counters can be read
// from the probes afterwards.
std::vector<boost::intrusive_ptr<Document>> List(const std::vector<ProbePtr>& probes)
{
    return {probes.begin(), probes.end()};
}

TEST_F(DocumentListUtils, ChecksStopAtTheFirstDocumentThatAnswers)
{
    // The second document is the first with an alert. The third has one too, so a count of zero
    // there proves that the search stopped early.
    const std::vector<ProbePtr> alerts{ProbeDocument::Make(Document::kAlertType_None, Document::kBusyType_None),
                                       ProbeDocument::Make(Document::kAlertType_Warning, Document::kBusyType_None),
                                       ProbeDocument::Make(Document::kAlertType_Error, Document::kBusyType_None)};
    EXPECT_TRUE(utils::CheckDocsForAlerts(List(alerts)));
    EXPECT_EQ(alerts[0]->alertQuestions, 1);
    EXPECT_EQ(alerts[1]->alertQuestions, 1);
    EXPECT_EQ(alerts[2]->alertQuestions, 0);
    // With no alert in the list, or no document at all, the answer is false.
    EXPECT_FALSE(utils::CheckDocsForAlerts(List({alerts[0]})));
    EXPECT_FALSE(utils::CheckDocsForAlerts({}));

    // A preview counts as a running operation here, so the third document, though processing, is
    // not asked.
    const std::vector<ProbePtr> busy{ProbeDocument::Make(Document::kAlertType_None, Document::kBusyType_None),
                                     ProbeDocument::Make(Document::kAlertType_None, Document::kBusyType_Preview),
                                     ProbeDocument::Make(Document::kAlertType_None, Document::kBusyType_Processing)};
    EXPECT_TRUE(utils::CheckDocsForRunningOperations(List(busy)));
    EXPECT_EQ(busy[1]->busyQuestions, 1);
    EXPECT_EQ(busy[2]->busyQuestions, 0);
    EXPECT_FALSE(utils::CheckDocsForRunningOperations(List({busy[0]})));
}

TEST_F(DocumentListUtils, CancelAndClearVisitEveryDocument)
{
    // The idle document without an alert stands between two that have both, so a loop that ended
    // at the first document with nothing to do would miss the last one.
    const std::vector<ProbePtr> probes{ProbeDocument::Make(Document::kAlertType_Info, Document::kBusyType_Processing),
                                       ProbeDocument::Make(Document::kAlertType_None, Document::kBusyType_None),
                                       ProbeDocument::Make(Document::kAlertType_Error, Document::kBusyType_GeneratingDisplay)};
    utils::CancelDocRunningOperations(List(probes));
    EXPECT_EQ(probes[0]->cancels, 1);
    EXPECT_EQ(probes[1]->cancels, 0) << "an idle document is not cancelled";
    EXPECT_EQ(probes[2]->cancels, 1);

    utils::ClearDocAlerts(List(probes));
    // One entry of true means that the callback ran once and was given a positive response.
    EXPECT_EQ(probes[0]->responses, std::vector<bool>{true});
    EXPECT_TRUE(probes[1]->responses.empty()) << "nothing to clear";
    EXPECT_EQ(probes[2]->responses, std::vector<bool>{true});
    // The qualified call goes past the probe's override and reads the base class state without
    // raising the question counter.
    for (const ProbePtr& probe : probes)
        EXPECT_EQ(probe->Document::GetAlertType(), Document::kAlertType_None);
}

TEST_F(DocumentListUtils, BurnsNest)
{
    EXPECT_FALSE(utils::IsBurningAudio());
    // The functions take no argument, so the count is shared by the whole process. It runs 0, 1,
    // 2, 1, 0 here, and the last step also leaves nothing open for later tests.
    utils::StartBurningAudio();
    utils::StartBurningAudio();
    utils::EndBurningAudio();
    EXPECT_TRUE(utils::IsBurningAudio()) << "one burn is still open";
    utils::EndBurningAudio();
    EXPECT_FALSE(utils::IsBurningAudio());
}

class DocumentTimeSettings : public WaveDocumentTest {};

TEST_F(DocumentTimeSettings, CopiedWithOrWithoutFollowingTheDefaults)
{
    const WaveDocumentPtr from = NewDocument();
    const WaveDocumentPtr to = NewDocument();
    Document::TimecodeFormat defaultFormat{};
    int defaultRate = 0, defaultCustom = 0;
    Document::BeatInfo defaultBeat;
    // Reads the target's defaults before anything changes them. They are the expected values once
    // it follows the defaults again.
    ASSERT_TRUE(to->GetTimeAndBeatInfo(defaultFormat, defaultRate, defaultCustom, defaultBeat));

    // A source with settings of its own hands them over as they are.
    from->SetFollowTimeDefaults(false);
    // Fields not set here keep the values of a default BeatInfo.
    Document::BeatInfo beat;
    beat.tempo = 97.5;
    beat.beatsPerBar = 7;
    from->SetTimeAndBeatInfo(zvmediatypes::utility::kTimecodeFormat_SMPTE, 25, 0, beat);
    Document::TimecodeFormat format{};
    int rate = 0, custom = 0;
    Document::BeatInfo copied;
    // Reads the settings back from the source, so the target is compared with what the source
    // really holds and not with what was passed in.
    ASSERT_TRUE(from->GetTimeAndBeatInfo(format, rate, custom, copied));
    utils::CopyTimeSettings(from, to);
    EXPECT_FALSE(to->IsFollowingTimeDefaults());
    Document::TimecodeFormat toFormat{};
    int toRate = 0, toCustom = 0;
    Document::BeatInfo toBeat;
    ASSERT_TRUE(to->GetTimeAndBeatInfo(toFormat, toRate, toCustom, toBeat));
    EXPECT_EQ(toFormat, format);
    EXPECT_EQ(toRate, rate);
    EXPECT_EQ(toCustom, custom);
    EXPECT_EQ(toBeat, copied);
    // Comparing the two documents alone would also pass if neither had taken the new tempo. The
    // literal value rules that out.
    EXPECT_EQ(toBeat.tempo, 97.5);

    // A source that follows the defaults makes the target follow them again.
    from->SetFollowTimeDefaults(true);
    // The target still has its own 97.5 tempo settings from the first copy, so this copy has to
    // undo them.
    utils::CopyTimeSettings(from, to);
    EXPECT_TRUE(to->IsFollowingTimeDefaults());
    ASSERT_TRUE(to->GetTimeAndBeatInfo(toFormat, toRate, toCustom, toBeat));
    EXPECT_EQ(toFormat, defaultFormat);
    EXPECT_EQ(toRate, defaultRate);
    from->SetDocumentReadyForClose();
    to->SetDocumentReadyForClose();
}

TEST_F(DocumentTimeSettings, HasDocumentAsksTheManager)
{
    const WaveDocumentPtr document = NewDocument();
    // Creating a document does not list it. It counts as held only after AddDocuments.
    EXPECT_FALSE(utils::HasDocument(document));
    app::DocumentManager::Get().AddDocuments({document});
    EXPECT_TRUE(utils::HasDocument(document));
    document->SetDocumentReadyForClose();
}

} // namespace
