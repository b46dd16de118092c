// The items every document class declares: the same nineteen in the same order for every kind,
// all run on the main thread, with the exclusion word as each kind's table gives it; the class's
// instances are event targets; "addMarker" takes numbers, so a marker may lie past 2^31 samples.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Scripting/Documents/DocumentItems.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace zvscripting;
using hsc::dom::DocumentProxy;

/// A document class of each kind, as the later document classes are.
template <unsigned int Kind>
class KindProxy : public DocumentProxy {
public:
    KindProxy() : DocumentProxy("KindProxy") {}
    static void DefineObject() { hsc::dom::DefineDocumentItems<KindProxy>(Kind); }
};

template <unsigned int Kind>
DefinitionPtr DefinitionOfKind()
{
    DefinitionPtr definition(new definition::ScriptObjectDefinition<KindProxy<Kind>>("KindProxy", ""));
    definition->DefineObjectItems();
    return definition;
}

const std::vector<std::string> kItemNames = {
    "exists",   "isBusy",      "busyProgress", "sampleRate", "path",    "id",               "displayName",
    "duration", "selection",   "close",        "closeDocument", "activate", "metadata",     "markers",
    "addMarker", "ctiPosition", "playheadPosition", "setSelection", "undoStack"};

std::set<std::string> Published(const definition::ScriptObjectDefinitionBase& definition)
{
    std::set<std::string> names;
    for (const auto& item : definition.GetItems())
        if (!item->IsExcluded())
            names.insert(item->GetName());
    return names;
}

std::set<std::string> AllBut(const std::set<std::string>& excluded)
{
    std::set<std::string> names;
    for (const std::string& name : kItemNames)
        if (!excluded.count(name))
            names.insert(name);
    return names;
}

TEST(DocumentItems, ExclusionWordFollowsTheKind)
{
    struct Row {
        const char* kind;
        DefinitionPtr definition;
        std::set<std::string> published;
    };
    const Row rows[] = {
        {"Document", DefinitionOfKind<hsc::dom::kDocumentScriptKind_Document>(), {"path", "id", "displayName"}},
        {"WaveDocument", DefinitionOfKind<hsc::dom::kDocumentScriptKind_Wave>(),
         AllBut({"selection", "close", "ctiPosition", "setSelection", "undoStack"})},
        {"MultitrackDocument", DefinitionOfKind<hsc::dom::kDocumentScriptKind_Multitrack>(),
         AllBut({"exists", "isBusy", "busyProgress", "selection", "close", "ctiPosition", "setSelection",
                 "undoStack"})},
        {"VideoDocument", DefinitionOfKind<hsc::dom::kDocumentScriptKind_Video>(), {"path", "id"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        std::vector<std::string> names;
        for (const auto& item : row.definition->GetItems()) {
            names.push_back(item->GetName());
            // Every item runs whole on the main thread; only the exclusion word varies.
            const unsigned int words = item->GetFlags().Get() & ~0xffu & ~kItemFlag_MainThread;
            EXPECT_EQ(words & ~kItem_Excluded, kAccess_MainThreadChange) << item->GetName();
            EXPECT_TRUE(item->GetFlags().HasAny(kItemFlag_MainThread)) << item->GetName();
        }
        EXPECT_EQ(names, kItemNames);
        EXPECT_EQ(Published(*row.definition), row.published);
        EXPECT_TRUE(row.definition->GetObjectFlags().HasAny(kObjectFlag_EventTarget));
    }
}

TEST(DocumentItems, TheRegisteredDocumentClassIsOfKindOne)
{
    factory::CallDefinitionInitiators();
    const DefinitionPtr document = definition::ScriptDefinitions::GetInstance().GetScriptObjectDefinition("Document");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetDescription(), DocumentProxy::GetDescription());
    EXPECT_EQ(Published(*document), (std::set<std::string>{"path", "id", "displayName"}));
    EXPECT_FALSE(document->GetObjectFlags().HasAny(kObjectFlag_Excluded));
    // Instances made by the factory are event targets, ready to be connected.
    const ScriptObjectPtr made = factory::ScriptObjectFactory::GetInstance().CreateObject("Document");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsEventTarget());
    EXPECT_FALSE(dynamic_cast<DocumentProxy&>(*made).IsConnected());
}

TEST(DocumentItems, KindsOfItemsAndTheirParameters)
{
    const DefinitionPtr definition = DefinitionOfKind<hsc::dom::kDocumentScriptKind_Wave>();
    const auto kind = [&](const char* name) { return definition->FindItem(name)->GetFlags().Get() & 0xffu; };
    EXPECT_EQ(kind("exists"), kItemKind_ReadOnly);
    EXPECT_EQ(kind("ctiPosition"), kItemKind_ReadWrite);
    EXPECT_EQ(kind("playheadPosition"), kItemKind_ReadWrite);
    EXPECT_EQ(kind("close"), kItemKind_Method);
    EXPECT_EQ(definition->FindItem("metadata")->GetType()->GetClassName(), "Metadata");

    const auto& marker = definition->FindItem("addMarker")->GetParameters();
    ASSERT_EQ(marker.size(), 5u);
    const char* names[] = {"start", "duration", "name", "type", "description"};
    for (size_t i = 0; i < marker.size(); ++i) {
        EXPECT_EQ(marker[i]->GetName(), names[i]);
        EXPECT_TRUE(marker[i]->HasDefault());
    }
    // Numbers: an int would refuse a start past 2^31 samples.
    EXPECT_TRUE(dynamic_cast<const ParameterType<double>*>(marker[0].get()));
    EXPECT_TRUE(dynamic_cast<const ParameterType<double>*>(marker[1].get()));
    const Arguments none;
    EXPECT_EQ(static_cast<const ParameterType<zvcore::UTF16String>&>(*marker[2]).Validate(2, &none), u"Marker");
    EXPECT_EQ(static_cast<const ParameterType<zvcore::UTF16String>&>(*marker[3]).Validate(3, &none), u"cue");
    const Arguments far{Value(4294967296.0 + 7)};
    EXPECT_EQ(static_cast<const ParameterType<double>&>(*marker[0]).Validate(0, &far), 4294967303.0);

    const auto& selection = definition->FindItem("setSelection")->GetParameters();
    ASSERT_EQ(selection.size(), 2u);
    EXPECT_EQ(selection[0]->GetName(), "start");
    EXPECT_EQ(selection[1]->GetName(), "length");
    EXPECT_EQ(definition->FindItem("ctiPosition")->GetParameters().front()->GetName(), "sampleIndex");
    // The items whose long description is no text at all, not an empty one.
    for (const char* name : {"ctiPosition", "playheadPosition", "setSelection", "undoStack"})
        EXPECT_EQ(definition->FindItem(name)->GetRemarks(), nullptr) << name;
    EXPECT_STREQ(definition->FindItem("exists")->GetRemarks(), "");
}

TEST(DocumentItems, NothingDeclaredOutsideTheClassesDefinition)
{
    // No definition being filled: the builder adds nothing and raises nothing.
    hsc::dom::DefineDocumentItems<KindProxy<1>>(hsc::dom::kDocumentScriptKind_Document);
    // Another class's definition being filled: nothing lands in it.
    DefinitionPtr other(new definition::ScriptObjectDefinition<KindProxy<2>>("Other", ""));
    definition::ScriptDefinitionContext context(other);
    hsc::dom::DefineDocumentItems<KindProxy<1>>(hsc::dom::kDocumentScriptKind_Document);
    EXPECT_TRUE(other->GetItems().empty());
    EXPECT_FALSE(other->GetObjectFlags().HasAny(kObjectFlag_EventTarget));
}

} // namespace
