// The document factory of session files: the session's document, or the file as media when it
// opens as no session.
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "NativeSessionFiles.h"
#include "OpenTestSupport.h"
#include "Session/SessionOpener.h"
#include "Wave/WaveDocument.h"
#include "hbe/ExtendedErrorInfo.h"

namespace {

using namespace opentest;
using app::session::SessionOpener;

// The session file is written first and then opened through CreateDocument, so the test covers the
// whole way from disk to a MultitrackDocument.
TEST_F(OpenTest, ASessionFileOpensAsItsSessionAlone)
{
    const nativesession::Module module;
    const std::string path = PathOf("Mix.hvsx");
    ASSERT_TRUE(nativesession::WriteSession(nativesession::MarkedSession(path), path));
    // The list starts with one null entry. A size of one and a real document afterwards show that
    // CreateDocument replaces what the list held instead of appending to it.
    DocumentList documents = {nullptr};
    hbe::ExtendedErrorInfo error;
    FileErrors fileErrors;
    SessionOpener::CreateDocument(Spec(path), documents, error, &fileErrors, app::AssetCreationParams());
    ASSERT_EQ(documents.size(), 1u);
    const auto* session = dynamic_cast<app::MultitrackDocument*>(documents.front().get());
    ASSERT_TRUE(session);
    std::string origin;
    // The path given to MarkedSession comes back as the origin property, so the document holds
    // this file's content and is not just an empty session.
    EXPECT_TRUE(session->GetProperty("origin", origin));
    EXPECT_EQ(origin, path);
    EXPECT_FALSE(error.HasError());
    documents.front()->SetDocumentReadyForClose();
}

TEST_F(OpenTest, AFileThatOpensAsNoSessionIsTriedAsMedia)
{
    struct Row {
        const char* what;
        std::string path;
        size_t documents;
        // Whether the error must carry the session host's message; it is read only in rows that
        // expect no document.
        bool sessionReason;
    } rows[] = {
        {"a sound file", Wav("Mix.wav"), 1, false},
        {"a file nothing reads", Touch("Mix.unknownformat"), 0, false},
        {"a damaged session file", Touch("Mix.hvsx"), 0, true},
    };
    const nativesession::Module module;
    for (const Row& row : rows) {
        DocumentList documents;
        hbe::ExtendedErrorInfo error;
        FileErrors fileErrors;
        SessionOpener::CreateDocument(Spec(row.path), documents, error, &fileErrors, app::AssetCreationParams());
        // This has to stop the test on a mismatch, because front() below needs a filled list.
        ASSERT_EQ(documents.size(), row.documents) << row.what;
        if (row.documents) {
            EXPECT_TRUE(dynamic_cast<app::WaveDocument*>(documents.front().get())) << row.what;
            EXPECT_FALSE(error.HasError()) << row.what;
            documents.front()->SetDocumentReadyForClose();
        } else {
            // Nothing opened: the session's reason is the one kept; no handler of the extension, no reason.
            EXPECT_EQ(error.HasError(), row.sessionReason) << row.what;
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the text begins with the message; more text may follow it.
            if (row.sessionReason)
                EXPECT_EQ(error.GetErrorText().rfind(app::SessionHost::GetReturnCodeMessage(-4), 0), 0u)
                    << zvcore::UTF16to8(error.GetErrorText());
        }
    }
}

} // namespace
