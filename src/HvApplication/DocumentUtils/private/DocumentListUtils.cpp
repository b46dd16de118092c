#include "DocumentUtils/DocumentListUtils.h"

#include "Document/Document.h"
#include "Document/DocumentManager.h"

namespace app::DocumentUtils {

bool CheckDocsForAlerts(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetAlertType() != Document::kAlertType_None)
            return true;
    }
    return false;
}

bool CheckDocsForRunningOperations(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetBusyType() != Document::kBusyType_None)
            return true;
    }
    return false;
}

void CancelDocRunningOperations(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetBusyType() != Document::kBusyType_None)
            document->CancelBusy();
    }
}

void ClearDocAlerts(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (document->GetAlertType() != Document::kAlertType_None)
            document->ClearAlert(true);
    }
}

void CopyTimeSettings(boost::intrusive_ptr<Document> from, boost::intrusive_ptr<Document> to)
{
    to->SetFollowTimeDefaults(from->IsFollowingTimeDefaults());
    if (from->IsFollowingTimeDefaults())
        return;
    Document::TimecodeFormat format{};
    int framesPerSecond = 0;
    int customFramesPerSecond = 0;
    Document::BeatInfo beatInfo;
    from->GetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
    to->SetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beatInfo);
}

bool HasDocument(boost::intrusive_ptr<Document> document) { return DocumentManager::Get().HasDocument(document); }

} // namespace app::DocumentUtils
