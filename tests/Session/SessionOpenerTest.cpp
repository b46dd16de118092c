#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Session/SessionOpener.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::session::SessionOpener;

TEST(SessionOpener, WithoutAMakerNoSessionOpensAndTheErrorSaysSo)
{
    zvcore::threads::RegisterMainThread();
    SessionOpener opener;
    hbe::ExtendedErrorInfo error;
    SessionOpener::FileErrors fileErrors;
    EXPECT_FALSE(opener.DoCreateDocument(new app::AssetSpecifier(u"/s/Mix.hvsx"), error, &fileErrors));
    EXPECT_TRUE(error.HasError());
    EXPECT_EQ(error.GetErrorText(), u"Multitrack session files cannot be opened by this version.");
    EXPECT_TRUE(fileErrors.empty());
}

TEST(SessionOpener, AnInstalledMakerOpensTheSessions)
{
    zvcore::threads::RegisterMainThread();
    boost::intrusive_ptr<app::MultitrackDocument> made(app::MultitrackDocument::Create(nullptr));
    zvcore::UTF16String askedFor;
    SessionOpener::SetSessionMaker([&](boost::intrusive_ptr<app::AssetSpecifier> specifier, hbe::ExtendedErrorInfo& error,
                                       SessionOpener::FileErrors* fileErrors) {
        askedFor = specifier->GetPath();
        error.AddWarning(u"a clip is offline", false);
        fileErrors->emplace_back(zvcore::filesupport::File(u"/s/take.wav"), hbe::ExtendedErrorInfo(0, u"missing"));
        return made;
    });
    SessionOpener opener;
    hbe::ExtendedErrorInfo error;
    SessionOpener::FileErrors fileErrors;
    EXPECT_EQ(opener.DoCreateDocument(new app::AssetSpecifier(u"/s/Mix.hvsx"), error, &fileErrors), made);
    EXPECT_EQ(askedFor, u"/s/Mix.hvsx");
    EXPECT_EQ(error.GetWarningCount(), 1u);
    EXPECT_EQ(fileErrors.size(), 1u);

    SessionOpener::SetSessionMaker({});
    EXPECT_FALSE(SessionOpener().DoCreateDocument(new app::AssetSpecifier(u"/s/Mix.hvsx"), error, nullptr));
    made->SetDocumentReadyForClose();
}

} // namespace
