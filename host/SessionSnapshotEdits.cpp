#include "SessionSnapshotEdits.h"

#include <map>
#include <sstream>

#include "Multitrack/MultitrackDocument.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInterfaces.h"

namespace hvhost {

bool Snapshot(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (!edit.Options(words, 1, {"ids", "markers", "prerendered"}, options))
        return false;
    const auto choice = [&](const char* key, const char* yes, const char* no, bool fallback, bool& value) {
        const auto found = options.find(key);
        if (found == options.end()) {
            value = fallback;
            return true;
        }
        value = found->second == yes;
        return value || found->second == no;
    };
    bool keepIds = false, markers = true, preRendered = false;
    if (!choice("ids", "keep", "zero", false, keepIds) || !choice("markers", "on", "off", true, markers) ||
        !choice("prerendered", "on", "off", false, preRendered))
        return edit.Usage();
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    const hsdk::InterfacePtr<hses::IEditSession> session = app::CreateEditSession(info, {});
    if (!session)
        return edit.Fail("no session record can be made");
    edit.Session()->GetSessionInfo(info, session, keepIds, markers, preRendered);
    std::istringstream lines(app::session::WriteSessionInfoTree(*info));
    for (std::string line; std::getline(lines, line);)
        edit.Out() << u"  " << zvcore::UTF8to16(line) << zvcore::endl;
    return true;
}

} // namespace hvhost
