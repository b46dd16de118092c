/*
 * Pins the counting behind the loader: the flag falls only with the unload that matches the first
 * load. The count is shared by the whole process, so each test leaves the library unloaded for the
 * next.
 */
#include <gtest/gtest.h>

#include "Preferences/XMLLoader.h"

TEST(XMLLoader, LoadSetsAndUnloadClearsTheFlag)
{
    ASSERT_TRUE(app::XMLLoader::Load());
    EXPECT_TRUE(app::XMLLoader::IsLoaded());
    app::XMLLoader::Unload();
    EXPECT_FALSE(app::XMLLoader::IsLoaded());
}

TEST(XMLLoader, UnloadWithoutLoadIsHarmless)
{
    app::XMLLoader::Unload();
    EXPECT_FALSE(app::XMLLoader::IsLoaded());
    ASSERT_TRUE(app::XMLLoader::Load());
    EXPECT_TRUE(app::XMLLoader::IsLoaded());
    app::XMLLoader::Unload();
}

TEST(XMLLoader, NestedLoadsStayLoadedUntilTheLastUnload)
{
    ASSERT_TRUE(app::XMLLoader::Load());
    ASSERT_TRUE(app::XMLLoader::Load());
    app::XMLLoader::Unload();
    EXPECT_TRUE(app::XMLLoader::IsLoaded());
    app::XMLLoader::Unload();
    EXPECT_FALSE(app::XMLLoader::IsLoaded());
    // If this took the count to -1, the load below would only reach 0.
    app::XMLLoader::Unload(); // one too many: nothing happens
    EXPECT_FALSE(app::XMLLoader::IsLoaded());
    ASSERT_TRUE(app::XMLLoader::Load());
    EXPECT_TRUE(app::XMLLoader::IsLoaded());
    app::XMLLoader::Unload();
}
