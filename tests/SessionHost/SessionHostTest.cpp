#include <vector>

#include <gtest/gtest.h>

#include "SessionHost/SessionHost.h"

namespace {

using app::SessionExtensions;
using app::SessionHost;
using app::SessionPlugInInfo;
using zvcore::utility::Guid;

SessionPlugInInfo PlugIn(const char16_t* module, std::vector<SessionExtensions> inputs,
                         std::vector<SessionExtensions> outputs)
{
    SessionPlugInInfo info;
    info.id = Guid::Create();
    info.moduleName = module;
    info.inputs = std::move(inputs);
    info.outputs = std::move(outputs);
    return info;
}

class SessionHostTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (const SessionPlugInInfo& info : installed_)
            SessionHost::Instance().RemoveTestPlugIn(info.id);
    }
    void Install(const SessionPlugInInfo& info)
    {
        SessionHost::Instance().SetTestPlugIn(info);
        installed_.push_back(info);
    }
    std::vector<SessionPlugInInfo> installed_;
};

TEST_F(SessionHostTest, RecordsAndImportTypesInDiscoveryOrder)
{
    SessionHost& host = SessionHost::Instance();
    const SessionPlugInInfo first = PlugIn(u"First", {{{u"ses", u"SES2"}}, {{u"old"}}}, {{{u"out"}}});
    const SessionPlugInInfo second = PlugIn(u"Second", {{{u"mix"}}}, {});
    Install(first);
    Install(second);

    // Whatever the caller's lists held is replaced.
    std::vector<SessionPlugInInfo> records(3);
    host.GetPlugInInfo(records);
    EXPECT_EQ(records, (std::vector<SessionPlugInInfo>{first, second}));
    std::vector<SessionExtensions> formats(2);
    host.GetInputExtensions(formats);
    // Only what the plug-ins read, never what they write.
    EXPECT_EQ(formats, (std::vector<SessionExtensions>{{{u"ses", u"SES2"}}, {{u"old"}}, {{u"mix"}}}));

    // A record given again under its identifier takes the old one's place.
    SessionPlugInInfo changed = first;
    changed.inputs = {{{u"new"}}};
    host.SetTestPlugIn(changed);
    host.GetPlugInInfo(records);
    EXPECT_EQ(records, (std::vector<SessionPlugInInfo>{changed, second}));

    // Unloading the modules keeps what the host knows of them.
    host.Terminate();
    host.GetPlugInInfo(records);
    EXPECT_EQ(records.size(), 2u);
    ASSERT_TRUE(host.Initialize(nullptr, {}));

    host.RemoveTestPlugIn(first.id);
    host.GetPlugInInfo(records);
    EXPECT_EQ(records, std::vector<SessionPlugInInfo>{second});
    host.GetInputExtensions(formats);
    EXPECT_EQ(formats, std::vector<SessionExtensions>{{{u"mix"}}});
}

TEST_F(SessionHostTest, NoPlugInsListNothing)
{
    std::vector<SessionPlugInInfo> records(1);
    SessionHost::Instance().GetPlugInInfo(records);
    EXPECT_TRUE(records.empty());
    std::vector<SessionExtensions> formats(1);
    SessionHost::Instance().GetInputExtensions(formats);
    EXPECT_TRUE(formats.empty());
}

TEST(SessionHostMessages, ReturnCodesOutsideTheTableAreUnknown)
{
    EXPECT_EQ(SessionHost::GetReturnCodeMessage(-4), u"The file is either corrupt or using an unsupported format");
    EXPECT_EQ(SessionHost::GetReturnCodeMessage(-8), u"Unknown Session plug-in error");
    EXPECT_EQ(SessionHost::GetReturnCodeMessage(1), u"Unknown Session plug-in error");
}

} // namespace
