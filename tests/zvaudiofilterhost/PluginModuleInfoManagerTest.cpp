// Plug-in technologies and their search folders.

#include <gtest/gtest.h>

#include "zvaudiofilterhost/PluginModuleInfoManager.h"

namespace {

using zvaudiofilterhost::PluginModuleInfoManager;

TEST(PluginModuleInfoManager, OnlyTheVSTTechnologyIsKnown)
{
    auto& manager = PluginModuleInfoManager::GetInstance();
    auto vst = manager.GetPluginTechnology(zvaudiofilterhost::kTechnologyType_VST);
    ASSERT_TRUE(vst);
    EXPECT_EQ(vst->GetTechnologyType(), zvaudiofilterhost::kTechnologyType_VST);
    // Asking again must give a result equal to the first, not a fresh technology without the
    // folders added so far.
    EXPECT_EQ(manager.GetPluginTechnology(zvaudiofilterhost::kTechnologyType_VST), vst);
    EXPECT_FALSE(manager.GetPluginTechnology(zvaudiofilterhost::TechnologyType(7)));
}

TEST(PluginModuleInfoManager, FoldersAreAddedOnceInOrder)
{
    zvaudiofilterhost::PluginTechnology technology(zvaudiofilterhost::kTechnologyType_VST);
    // The empty name is dropped. In the next call /home/u/vst is known already and keeps its
    // second place, while /usr/lib/vst goes to the end; an empty list changes nothing.
    technology.AddPluginDirectories({u"/opt/vst", u"", u"/home/u/vst"});
    technology.AddPluginDirectories({u"/home/u/vst", u"/usr/lib/vst"});
    technology.AddPluginDirectories({});
    EXPECT_EQ(technology.GetPluginDirectories(),
              (std::vector<zvcore::UTF16String>{u"/opt/vst", u"/home/u/vst", u"/usr/lib/vst"}));
}

} // namespace
