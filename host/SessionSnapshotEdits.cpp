/*
 * Both verbs work on a fresh copy of the session's records and leave the result as printed lines.
 * The options are parsed and checked first, so nothing is built for a line that is refused.
 * Records then fills a new record from the open session, and the verb either writes it out as a
 * tree or trims it and prints the range of each file. The copy is dropped when the verb returns.
 */
#include "SessionSnapshotEdits.h"

#include <limits>
#include <map>
#include <sstream>

#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "SessionRecords/SessionInterfaces.h"

namespace hvhost {

namespace {

/// The session's records as a save starts from them; null (having failed) when none can be made.
boost::intrusive_ptr<app::session::SessionInfo> Records(SessionEdit& edit, bool keepIds, bool markers, bool preRendered)
{
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    // The editing interface is made over the still empty record, and GetSessionInfo is given both.
    // Without the interface the filling cannot start, hence the test before it.
    const hsdk::InterfacePtr<hses::IEditSession> session = app::CreateEditSession(info, {});
    if (!session) {
        edit.Fail("no session record can be made");
        return nullptr;
    }
    edit.Session()->GetSessionInfo(info, session, keepIds, markers, preRendered);
    return info;
}

/// A whole number of `options[key]` within [low, high], or `fallback` without one.
bool Bounded(const std::map<std::string, std::string>& options, const char* key, int64_t low, int64_t high,
             int64_t fallback, int64_t& value)
{
    // Both ends of the range are allowed. On false, `value` may already hold the rejected number,
    // so a caller must not go on with it.
    const auto found = options.find(key);
    if (found == options.end()) {
        value = fallback;
        return true;
    }
    return ParseInteger(found->second, value) && value >= low && value <= high;
}

} // namespace

bool Snapshot(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (!edit.Options(words, 1, {"ids", "markers", "prerendered", "rate"}, options))
        return false;
    // Accepts exactly two words for a key. With `ids=zero` the value becomes false and the second
    // comparison accepts it; with `ids=other` it also becomes false, but neither word matches and
    // the call fails.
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
    int64_t rate = 0;
    // The lower limit of 1 keeps an explicit `rate=0` out, so a rate of 0 below can only mean that
    // none was given.
    if (!choice("ids", "keep", "zero", false, keepIds) || !choice("markers", "on", "off", true, markers) ||
        !choice("prerendered", "on", "off", false, preRendered) || !Bounded(options, "rate", 1, 10000000, 0, rate))
        return edit.Usage();
    boost::intrusive_ptr<app::session::SessionInfo> info = Records(edit, keepIds, markers, preRendered);
    if (!info)
        return false;
    // The resampled copy takes the place of the first record, which the pointer then releases. The
    // cast loses nothing, as the rate is at most 10000000.
    if (rate > 0)
        info = app::session::CloneSessionInfo(*info, uint32_t(rate));
    // The tree comes back as one text, so it is cut into lines to indent each by two spaces.
    std::istringstream lines(app::session::WriteSessionInfoTree(*info));
    for (std::string line; std::getline(lines, line);)
        edit.Out() << u"  " << zvcore::UTF8to16(line) << zvcore::endl;
    return true;
}

bool NeededRanges(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (!edit.Options(words, 1, {"handle"}, options))
        return false;
    int64_t handle = 0;
    if (!Bounded(options, "handle", 0, std::numeric_limits<int64_t>::max(), 0, handle))
        return edit.Usage();
    // A record of its own: the session is not changed.
    const boost::intrusive_ptr<app::session::SessionInfo> info = Records(edit, false, true, false);
    if (!info)
        return false;
    // The ranges are keyed by file id, while the loop follows the record's own file list, which
    // sets the order of the output. A file with no entry in the map gets no line.
    const std::map<uint32_t, std::pair<int64_t, int64_t>> ranges = app::session::TrimFilesToNeededArea(*info, handle);
    for (const boost::intrusive_ptr<app::session::WaveFileInfo>& file : info->files) {
        if (!file)
            continue;
        const auto range = ranges.find(file->fileId);
        if (range == ranges.end())
            continue;
        edit.Out() << u"  " << static_cast<unsigned long long>(file->fileId) << u" "
                   << static_cast<long long>(range->second.first) << u" " << static_cast<long long>(range->second.second)
                   << zvcore::endl;
    }
    return true;
}

} // namespace hvhost
