// The document factory of session files: the session's document, or the file as media when it
// opens as no session.
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "OpenTestSupport.h"
#include "Session/SessionOpener.h"
#include "Wave/WaveDocument.h"
#include "hbe/ExtendedErrorInfo.h"

namespace {

using namespace opentest;
using app::session::SessionOpener;

TEST_F(OpenTest, ASessionFileOpensAsItsSessionAlone)
{
    boost::intrusive_ptr<app::MultitrackDocument> made(app::MultitrackDocument::Create(nullptr));
    SessionOpener::SetSessionMaker([&](SpecifierPtr, hbe::ExtendedErrorInfo&, SessionOpener::FileErrors*) { return made; });
    DocumentList documents = {nullptr};
    hbe::ExtendedErrorInfo error;
    FileErrors fileErrors;
    SessionOpener::CreateDocument(Spec(Wav("Mix.wav")), documents, error, &fileErrors, app::AssetCreationParams());
    SessionOpener::SetSessionMaker({});
    EXPECT_EQ(documents, DocumentList{made});
    EXPECT_FALSE(error.HasError());
    made->SetDocumentReadyForClose();
}

TEST_F(OpenTest, AFileThatOpensAsNoSessionIsTriedAsMedia)
{
    struct Row {
        const char* what;
        std::string path;
        size_t documents;
    } rows[] = {
        {"a sound file", Wav("Mix.wav"), 1},
        {"a file nothing reads", Touch("Mix.unknownformat"), 0},
    };
    for (const Row& row : rows) {
        DocumentList documents;
        hbe::ExtendedErrorInfo error;
        FileErrors fileErrors;
        SessionOpener::CreateDocument(Spec(row.path), documents, error, &fileErrors, app::AssetCreationParams());
        ASSERT_EQ(documents.size(), row.documents) << row.what;
        if (row.documents) {
            EXPECT_TRUE(dynamic_cast<app::WaveDocument*>(documents.front().get())) << row.what;
            EXPECT_FALSE(error.HasError()) << row.what;
            documents.front()->SetDocumentReadyForClose();
        } else {
            // Nothing opened: the session's reason is the one kept.
            EXPECT_EQ(error.GetErrorText(), u"Multitrack session files cannot be opened by this version.") << row.what;
        }
    }
}

} // namespace
