#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Document/DocumentFactory.h"
#include "TestDocument.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/File.h"

namespace {

using app::DocumentFactory;
using doctest::TestDocument;
using Documents = std::vector<boost::intrusive_ptr<app::Document>>;
using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;

/// Each factory answers with one document that says which factory made it, and for which path.
void Answer(const char16_t* factory, const boost::intrusive_ptr<app::AssetSpecifier>& specifier, Documents& documents)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    document->recoveryValue = zvcore::UTF16String(factory) + u" " + specifier->GetPath();
    documents.push_back(document);
}

void MediaFactory(boost::intrusive_ptr<app::AssetSpecifier> specifier, Documents& documents, hbe::ExtendedErrorInfo&,
                  FileErrors*, const app::AssetCreationParams&)
{
    Answer(u"media", specifier, documents);
}

void LayoutFactory(boost::intrusive_ptr<app::AssetSpecifier> specifier, Documents& documents, hbe::ExtendedErrorInfo&,
                   FileErrors*, const app::AssetCreationParams&)
{
    Answer(u"layout", specifier, documents);
}

// Makes a document, then runs out of memory.
void StarvedFactory(boost::intrusive_ptr<app::AssetSpecifier> specifier, Documents& documents, hbe::ExtendedErrorInfo&,
                    FileErrors*, const app::AssetCreationParams&)
{
    Answer(u"starved", specifier, documents);
    throw std::bad_alloc();
}

void FailingFactory(boost::intrusive_ptr<app::AssetSpecifier>, Documents&, hbe::ExtendedErrorInfo&, FileErrors*,
                    const app::AssetCreationParams&)
{
    throw std::runtime_error("damaged");
}

// Hands the creation options and its own copy of the specifier back through the error record.
void EchoFactory(boost::intrusive_ptr<app::AssetSpecifier> specifier, Documents&, hbe::ExtendedErrorInfo& error,
                 FileErrors* fileErrors, const app::AssetCreationParams& params)
{
    specifier->SetPath(u"/changed/by/the/factory.echo");
    error.SetErrorCode(params.handlerSearchLevel);
    if (fileErrors)
        fileErrors->emplace_back(zvcore::filesupport::File(u"/t/referenced.wav"), hbe::ExtendedErrorInfo());
}

// The factory is one per process and keeps the first registration of a key, so every test
// registers the same functions; nothing else in this program registers any.
class Factory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DocumentFactory& factory = DocumentFactory::Get();
        factory.RegisterFactoryFunction(u"", &MediaFactory);
        factory.RegisterFactoryFunction(u".hvcd", &LayoutFactory);
        factory.RegisterFactoryFunction(u".HVCD", &FailingFactory); // other letter case: ignored
        factory.RegisterFactoryFunction(u".starved", &StarvedFactory);
        factory.RegisterFactoryFunction(u".failing", &FailingFactory);
        factory.RegisterFactoryFunction(u".echo", &EchoFactory);
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
    }
    static void TearDownTestSuite() { hbe::PlioxHost::Instance().Terminate(); }

    /// Which factory made the one document, and for which path; "" for none.
    std::string Dispatch(const zvcore::UTF16String& path, const zvcore::utility::Guid& handler = {})
    {
        Documents documents{TestDocument::Create()}; // emptied first
        hbe::ExtendedErrorInfo error;
        DocumentFactory::Get().CreateDocument(new app::AssetSpecifier(path, hbe::PlioxHandlerID(handler), u""),
                                              documents, error, nullptr, app::AssetCreationParams());
        if (documents.empty())
            return "";
        EXPECT_EQ(documents.size(), 1u);
        return zvcore::UTF16to8(static_cast<TestDocument&>(*documents.front()).recoveryValue);
    }
};

TEST_F(Factory, ChoosesByInstalledHandlerThenByExtension)
{
    const zvcore::utility::Guid wave = hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave);
    struct Case { const char16_t* path; zvcore::utility::Guid handler; const char* made; } cases[] = {
        {u"/t/a.hvcd", {}, "layout /t/a.hvcd"},
        {u"/t/A.HVCD", {}, "layout /t/A.HVCD"},        // keys and extensions are both upper-cased
        {u"/t/a.hvcd", wave, "media /t/a.hvcd"},        // an installed handler claimed the file
        {u"/t/a.hvcd", zvcore::utility::Guid::Create(), "layout /t/a.hvcd"}, // a handler nobody installed
        {u"/t/a.wav", {}, "media /t/a.wav"},            // no factory of its own
        {u"/t/noextension", {}, "media /t/noextension"},
        {u"/t/.hvcd", {}, "media /t/.hvcd"},            // a leading dot starts no extension
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dispatch(c.path, c.handler), c.made) << zvcore::UTF16to8(c.path);
}

TEST_F(Factory, HandsTheFactoryACopyTheOptionsAndTheErrorList)
{
    boost::intrusive_ptr<app::AssetSpecifier> specifier(new app::AssetSpecifier(u"/t/a.echo"));
    app::AssetCreationParams params;
    params.handlerSearchLevel = 7;
    Documents documents;
    hbe::ExtendedErrorInfo error;
    FileErrors fileErrors;
    DocumentFactory::Get().CreateDocument(specifier, documents, error, &fileErrors, params);
    EXPECT_EQ(specifier->GetPath(), u"/t/a.echo");
    EXPECT_EQ(error.GetErrorCode(), 7);
    ASSERT_EQ(fileErrors.size(), 1u);
    EXPECT_EQ(fileErrors.front().first.FullPath(), u"/t/referenced.wav");
    // A null list is handed on as such.
    DocumentFactory::Get().CreateDocument(specifier, documents, error, nullptr, params);
}

TEST_F(Factory, OutOfMemoryIsReportedAndOtherFailuresPass)
{
    Documents documents;
    hbe::ExtendedErrorInfo error;
    DocumentFactory::Get().CreateDocument(new app::AssetSpecifier(u"/t/a.starved"), documents, error, nullptr,
                                          app::AssetCreationParams());
    EXPECT_EQ(error.GetErrorText(), u"Not enough memory to open file");
    // What the factory made before it failed is kept.
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(static_cast<TestDocument&>(*documents.front()).recoveryValue, u"starved /t/a.starved");

    hbe::ExtendedErrorInfo other;
    EXPECT_THROW(DocumentFactory::Get().CreateDocument(new app::AssetSpecifier(u"/t/a.failing"), documents, other,
                                                       nullptr, app::AssetCreationParams()),
                 std::runtime_error);
    EXPECT_TRUE(other.GetErrorText().empty());
}

TEST_F(Factory, NoSpecifierMakesNothing)
{
    Documents documents{TestDocument::Create()};
    hbe::ExtendedErrorInfo error;
    DocumentFactory::Get().CreateDocument(nullptr, documents, error, nullptr, app::AssetCreationParams());
    EXPECT_TRUE(documents.empty());
}

} // namespace
