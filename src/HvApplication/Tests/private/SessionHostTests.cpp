#include "Tests/SessionHostTests.h"

#include <cstring>
#include <set>
#include <vector>

#include "SessionHost/SessionHost.h"
#include "SessionHost/SessionPlugInInfo.h"
#include "zvcore/utility/Guid.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {

using zvcore::utility::Guid;

// Identifiers in order of their first eight bytes as a signed 64-bit number, then the last eight.
struct GuidOrder {
    static void Halves(const Guid& id, int64_t& high, int64_t& low)
    {
        std::memcpy(&high, id.Bytes().data(), 8);
        std::memcpy(&low, id.Bytes().data() + 8, 8);
    }
    bool operator()(const Guid& a, const Guid& b) const
    {
        int64_t ah = 0, al = 0, bh = 0, bl = 0;
        Halves(a, ah, al);
        Halves(b, bh, bl);
        return ah != bh ? ah < bh : al < bl;
    }
};

using GuidSet = std::set<Guid, GuidOrder>;

// The session plug-ins this build installs, fixed when the module is built: the native one
// (plugins/native-session). The other four native identifiers name plug-ins this system does not
// ship, so expecting them would fail every install; what happens to be loaded is never the measure.
constexpr SessionHost::NativePluginIndex kInstalledPlugIns[] = {SessionHost::kNativePluginIndex_Native};

const GuidSet& ExpectedPlugIns()
{
    static const GuidSet expected = [] {
        GuidSet ids;
        for (const SessionHost::NativePluginIndex index : kInstalledPlugIns)
            ids.insert(SessionHost::GetNativeHandlerID(index));
        return ids;
    }();
    return expected;
}

} // namespace

zvunittesting::Test* SessionHostTests::CreateSuite()
{
    auto* suite = new zvunittesting::TestSuite("SessionHostTests");
    suite->AddTest(new zvunittesting::TestCase<SessionHostTests>("SessionHostPlugInTests",
                                                                 &SessionHostTests::SessionHostPlugInTests));
    return suite;
}

void SessionHostTests::SessionHostPlugInTests(zvunittesting::TestContext&)
{
    std::vector<SessionPlugInInfo> plugins;
    SessionHost::Instance().GetPlugInInfo(plugins);
    GuidSet missing = ExpectedPlugIns();
    for (const SessionPlugInInfo& plugin : plugins)
        missing.erase(plugin.id);
    if (missing.empty())
        return;
    zvcore::UTF16String text = u"Missing Plug-Ins: {";
    for (const Guid& id : missing)
        text += u" " + id.AsString();
    text += u" }";
    zvunittesting::ThrowTestFailure("false : " + zvcore::UTF16to8(text), ZVUT_HERE);
}

} // namespace app
