// "UndoStack" over a document's history: levels counted from the newest state, the oldest entry
// (the opening) never undone, the undoer's own answer where an entry is no longer viable, the
// names oldest first, and the answers without an undoer or a document.

#include "DocumentScriptTestSupport.h"
#include "Document/Document.h"
#include "Scripting/Documents/MultiUndoerObject.h"
#include "Undo/MultiUndoer.h"
#include "zvundo/Action.h"

namespace {

using namespace documentscripts;

/// An entry that changes nothing and can be made no longer viable.
class Entry : public zvundo::Action {
public:
    explicit Entry(const char16_t* name) : Action(true, false, name) {}
    // Read from the public field at each call, so a test can post an entry while it is viable and
    // turn it unviable afterwards.
    bool DoStillViable() const override { return viable; }
    bool viable = true;

private:
    // Nothing is changed or restored here, so these tests judge the history by its counts, levels
    // and names and not by document content.
    void RedoSelf() override {}
    void UndoSelf() override {}
};

class UndoStack : public DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        // Fetched once while the document is open and kept for the whole test, so the later tests
        // see how the same object answers after the undoer or the document has gone.
        stack_ = Call(Proxy(document_), "undoStack").GetObject();
        ASSERT_TRUE(stack_);
        // The opening is an entry of its own, so the level counts in the tests are one higher than
        // the number of posted entries.
        ASSERT_EQ(document_->GetUndoer()->size(), 1u);  // the opening
    }

    // Hands the entry back because the undoer decides by the entry's own state; a caller that
    // wants to change `viable` must keep this pointer.
    boost::intrusive_ptr<Entry> Post(const char16_t* name)
    {
        boost::intrusive_ptr<Entry> entry(new Entry(name));
        EXPECT_TRUE(document_->GetUndoer()->PostAction(entry));
        return entry;
    }

    ScriptObjectPtr Stack() const { return ScriptObjectPtr(dynamic_cast<zvscripting::ScriptObject*>(stack_.get())); }
    double Read(const char* item) const { return Call(Stack(), item).GetNumber(); }
    bool Answer(const char* item, const Arguments& arguments = {}) const { return Call(Stack(), item, arguments).GetBool(); }
    // Gives false when the level is refused. A script exception is not caught here, which lets the
    // closed document test look at its type.
    bool SetLevel(double level) const { return Write(Stack(), "currentLevel", Value(level)); }
    // Passes the argument explicitly in both cases; the call without it is tested separately.
    std::vector<std::u16string> Names(bool includeUndone) const
    {
        std::vector<std::u16string> names;
        const Value listed = Call(Stack(), "getLevelDescriptions", {Value(includeUndone)});
        for (const Value& name : listed.GetArray())
            names.push_back(name.GetString());
        return names;
    }

    Value::ObjectRef stack_;
};

TEST_F(UndoStack, TheOpeningAloneCannotBeUndone)
{
    EXPECT_EQ(Read("numLevels"), 1);
    EXPECT_EQ(Read("currentLevel"), 0);
    EXPECT_FALSE(Answer("canUndo"));
    EXPECT_FALSE(Answer("canRedo"));
    EXPECT_FALSE(Answer("undo"));
    EXPECT_EQ(Names(false).size(), 1u);
    // Writing the level that already holds counts as success. With one entry the range is 0 to
    // numLevels - 1 = 0, so 1 is refused.
    EXPECT_TRUE(SetLevel(0));
    EXPECT_FALSE(SetLevel(1));
    EXPECT_EQ(document_->GetUndoer()->GetLevel(), 0u);
}

TEST_F(UndoStack, LevelsCountFromTheNewestState)
{
    Post(u"First");
    Post(u"Second");
    // The opening, First and Second make three; level 0 means that none of them is undone.
    EXPECT_EQ(Read("numLevels"), 3);
    EXPECT_EQ(Read("currentLevel"), 0);
    EXPECT_TRUE(Answer("canUndo"));

    // Two steps back from the newest state undo Second and then First. With three levels, 2 is the
    // furthest that can be reached.
    EXPECT_TRUE(SetLevel(2));
    EXPECT_EQ(Read("currentLevel"), 2);
    // Only the oldest entry is done.
    EXPECT_FALSE(Answer("canUndo"));
    EXPECT_TRUE(Answer("canRedo"));
    EXPECT_FALSE(Answer("undo"));
    // 3 equals numLevels and is one past the end, -1 is below the start. A refused level must
    // leave the current one where it was, not clamp it.
    for (double refused : {3.0, -1.0}) {
        EXPECT_FALSE(SetLevel(refused)) << refused;
        EXPECT_EQ(Read("currentLevel"), 2);
    }
    // Each redo lowers the level by one: 2 to 1, then 1 to 0, where nothing is left to redo. The
    // undo after that goes back to 1.
    EXPECT_TRUE(Answer("redo"));
    EXPECT_EQ(Read("currentLevel"), 1);
    EXPECT_TRUE(Answer("redo"));
    EXPECT_FALSE(Answer("redo"));
    EXPECT_TRUE(Answer("undo"));
    EXPECT_EQ(Read("currentLevel"), 1);
}

TEST_F(UndoStack, NamesOldestFirstWithAndWithoutTheUndone)
{
    Post(u"First");
    Post(u"Second");
    EXPECT_TRUE(Answer("undo"));
    // The opening's name is taken from the undoer's first entry, so the expected lists don't
    // depend on its wording.
    const std::u16string opening = document_->GetUndoer()->begin()->get()->GetActionString();
    EXPECT_EQ(Names(false), (std::vector<std::u16string>{opening, u"First"}));
    EXPECT_EQ(Names(true), (std::vector<std::u16string>{opening, u"First", u"Second"}));
    // Without the argument: the done ones.
    EXPECT_EQ(Call(Stack(), "getLevelDescriptions").GetArray().size(), 2u);
}

TEST_F(UndoStack, ALevelBeyondAnEntryNoLongerViableAnswersFalse)
{
    boost::intrusive_ptr<Entry> first = Post(u"First");
    Post(u"Second");
    // Changed after posting, with Second still on top of it: the way back to level 2 leads through
    // First.
    first->viable = false;
    // The undoer takes the step it can (Second) and stops at First.
    EXPECT_FALSE(SetLevel(2));
    // A false answer does not mean that nothing moved: of the two steps asked for, one was made,
    // so the level went from 0 to 1.
    EXPECT_EQ(Read("currentLevel"), 1);
    // First is done and is not the opening, yet its own answer is enough to make canUndo false.
    EXPECT_FALSE(Answer("canUndo"));
    EXPECT_FALSE(Answer("undo"));
}

TEST_F(UndoStack, ADocumentWithoutAnUndoer)
{
    Post(u"First");
    // Takes the undoer away but leaves the document with the manager, so the stack object answers
    // with empty values here and does not raise.
    document_->SetDocumentReadyForClose();
    ASSERT_FALSE(document_->GetUndoer());
    EXPECT_EQ(Read("numLevels"), 0);
    EXPECT_EQ(Read("currentLevel"), 0);
    // Level 0 is accepted when there is an undoer, even with the opening alone; without one there
    // is no valid level.
    EXPECT_FALSE(SetLevel(0));
    EXPECT_TRUE(Names(true).empty());
    for (const char* item : {"canUndo", "canRedo", "undo", "redo"})
        EXPECT_FALSE(Answer(item)) << item;
}

TEST_F(UndoStack, AClosedDocumentRaisesType2)
{
    Post(u"First");
    manager.RemoveDocument(document_);
    for (const char* item : {"numLevels", "currentLevel", "canUndo", "canRedo", "undo", "redo", "getLevelDescriptions"})
        EXPECT_EQ(ErrorType([&] { Call(Stack(), item); }), zvscripting::kScriptException_InvalidParameter) << item;
    // The loop above only calls and reads the items; writing the level is a path of its own and
    // must raise too.
    EXPECT_EQ(ErrorType([&] { SetLevel(0); }), zvscripting::kScriptException_InvalidParameter);
}

TEST_F(UndoStack, TheClassIsExcludedAndItsItemsRunWhereTheirWordsSay)
{
    const auto definition = stack_->GetDefinition();
    ASSERT_TRUE(definition);
    EXPECT_TRUE(definition->GetObjectFlags().HasAny(zvscripting::kObjectFlag_Excluded));
    struct Row {
        const char* item;
        unsigned int flags;
    };
    // Compared by index, so the order of the rows is the order of the items in the class
    // definition. A new or moved item needs its row here.
    const Row rows[] = {
        {"numLevels", 0x24001},  {"currentLevel", 0x104002}, {"getLevelDescriptions", 0x24004},
        {"canRedo", 0x24001},    {"canUndo", 0x24001},      {"redo", 0x404004},
        {"undo", 0x404004},
    };
    // Stops the test on a different count, because the loop would otherwise index past the end of
    // a shorter item list.
    ASSERT_EQ(definition->GetItems().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& item = *definition->GetItems()[i];
        EXPECT_EQ(item.GetName(), rows[i].item);
        // The main thread flag is masked out before comparing, so the expected values leave it out
        // and this check says nothing about it.
        EXPECT_EQ(item.GetFlags().Get() & ~zvscripting::kItemFlag_MainThread, rows[i].flags) << rows[i].item;
    }
}

} // namespace
