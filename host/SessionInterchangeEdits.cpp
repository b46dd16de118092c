#include "SessionInterchangeEdits.h"

#include <limits>
#include <map>
#include <sstream>

#include "Interchange/ExportToOMFHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"

namespace hvhost {

bool OmfPreview(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (!edit.Options(words, 1, {"rate"}, options))
        return false;
    int64_t rate = 0;
    if (const auto found = options.find("rate"); found != options.end())
        if (!ParseInteger(found->second, rate) || rate <= 0 || rate > std::numeric_limits<int32_t>::max())
            return edit.Usage();
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    const hsdk::InterfacePtr<hses::IEditSession> session = app::CreateEditSession(info, {});
    if (!session)
        return edit.Fail("no session record can be made");
    // The record the export starts from: no document identifiers, markers and XMP in, no
    // pre-rendered track files.
    edit.Session()->GetSessionInfo(info, session, false, true, false);
    const boost::intrusive_ptr<app::ExportToOMFHelper> helper(new app::ExportToOMFHelper);
    helper->PreviewRecordConform(info, static_cast<uint32_t>(rate));
    std::istringstream lines(app::session::WriteSessionInfoTree(*info));
    for (std::string line; std::getline(lines, line);)
        edit.Out() << u"  " << zvcore::UTF8to16(line) << zvcore::endl;
    return true;
}

} // namespace hvhost
