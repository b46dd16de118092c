// "AudioClipEvent" as scripts hear it: the class's fields and constants, and events raised by a
// session's clips delivered to a listener on the session object (the delivery climbing from the
// clip or track object), once each, in order; undo, throwing listeners and listeners that edit.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Scripting/Clips/AudioClipEvent.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace sessionscripts;
using hsc::dom::AudioClipEvent;

class ClipEvents : public SessionScripts {
protected:
    void SetUp() override
    {
        SessionScripts::SetUp();
        first_->SetName(u"Drums");
        manager.SetActiveDocument(session_);
    }

    /// The session's path as scripts read it.
    std::string SessionPath() const { return zvcore::UTF16to8(hsc::dom::utility::GetDocumentPath(session_)); }
};

// Every event on the session: its type, track name and ID, whether its clipID is `id` (the id the
// script keeps of the clip it adds; events come after the top-level code, when a removed clip's
// object is no longer valid), and its path.
const char* const kListen = R"(var s = app.activeDocument, id = null;
function heard(e) {
    console.log(e.type, e.trackName, e.trackID, e.clipID === id, e.path, e.documentID === s.id);
}
s.addEventListener(AudioClipEvent.EVENT_ADDED, heard);
s.addEventListener(AudioClipEvent.EVENT_REMOVED, heard);
s.addEventListener(AudioClipEvent.EVENT_MOVED, heard);
var t = s.audioTracks.audioClipTracks[0], clips = t.audioClips;
)";

TEST_F(ClipEvents, ADefaultEventAndTheClassesConstants)
{
    const boost::intrusive_ptr<AudioClipEvent> event = zvscripting::factory::CreateObject<AudioClipEvent>();
    ASSERT_TRUE(event);
    const std::string zero = zvcore::UTF16to8(zvcore::utility::Guid().AsString());
    EXPECT_EQ(zvcore::UTF16to8(Call(event, "clipID").GetString()), zero);
    EXPECT_EQ(zvcore::UTF16to8(Call(event, "documentID").GetString()), zero);
    EXPECT_EQ(Call(event, "path").GetString(), u"");
    EXPECT_EQ(Call(event, "trackName").GetString(), u"");
    EXPECT_EQ(ItemOf(*event, "trackID").GetHelp(), "Unique track ID.");
    const Lines lines = RunAll("console.log(AudioClipEvent.EVENT_ADDED, AudioClipEvent.EVENT_REMOVED, "
                               "AudioClipEvent.EVENT_MOVED);\n");
    EXPECT_EQ(lines, (Lines{"AudioClipEvent.Added AudioClipEvent.Removed AudioClipEvent.Moved"}));
}

TEST_F(ClipEvents, AddedMovedAndRemovedReachTheSessionsListener)
{
    const Lines lines = RunAll(std::string(kListen) + R"(
        var c = clips.add(app.documents.filter(function (d) { return d.id !== s.id; })[0]);
        id = c.id;
        c.startTime = 5000;
        console.log(clips.remove(c));
    )");
    const std::string tail = " " + std::to_string(first_->GetID()) + " true " + SessionPath() + " true";
    EXPECT_EQ(lines, (Lines{"true", "AudioClipEvent.Added Drums" + tail, "AudioClipEvent.Moved Drums" + tail,
                            "AudioClipEvent.Removed Drums" + tail}));
}

TEST_F(ClipEvents, OnlyTheSessionsOwnListenersHearItsEvents)
{
    const sessiontest::SessionPtr other = NewListedSession(u"Other.hvsx");
    const Lines lines = RunAll(R"(
        var s = app.activeDocument;
        var other = app.documents.filter(function (d) { return d.id !== s.id && d.audioTracks; })[0];
        other.addEventListener(AudioClipEvent.EVENT_MOVED, function (e) { console.log('other heard', e.type); });
        s.addEventListener(AudioClipEvent.EVENT_MOVED, function (e) { console.log('heard', e.trackName); });
        var c = s.audioTracks.audioClipTracks[0].audioClips[0];
        console.log(typeof c.addEventListener, typeof s.audioTracks.audioClipTracks[0].addEventListener);
        c.startTime = 100;
    )");
    EXPECT_EQ(lines, (Lines{"undefined undefined", "heard Drums"}));
    manager.RemoveDocuments({other});
}

TEST_F(ClipEvents, UndoingAnAddedClipRaisesRemovedAndEachEventComesOnce)
{
    const Lines lines = RunAll(std::string(kListen) + R"(
        id = clips.add(app.documents.filter(function (d) { return d.id !== s.id; })[0]).id;
        s.undoStack.undo();
        console.log(clips.length);
    )");
    const std::string tail = " " + std::to_string(first_->GetID()) + " true " + SessionPath() + " true";
    EXPECT_EQ(lines, (Lines{"1", "AudioClipEvent.Added Drums" + tail, "AudioClipEvent.Removed Drums" + tail}));
}

TEST_F(ClipEvents, AThrowingListenerIsReportedAndTheOthersStillRun)
{
    zvscripting::ScriptRunSettings settings;
    settings.ignoreExclusion = true;
    const scripttest::Ran ran = scripttest::RunSource(R"(var s = app.activeDocument;
s.addEventListener(AudioClipEvent.EVENT_MOVED, function (e) {
    throw new Error('listener broke');
});
s.addEventListener(AudioClipEvent.EVENT_MOVED, function (e) { console.log('second heard', e.trackName); });
s.audioTracks.audioClipTracks[0].audioClips[0].startTime = 100;
)",
                                                      settings, "events.js");
    EXPECT_EQ(ran.lines, (Lines{"second heard Drums"})) << ran.outcome.error;
    // The run ends with the listener's error once the events are delivered.
    EXPECT_FALSE(ran.outcome.succeeded);
    EXPECT_EQ(ran.outcome.error, "events.js:3: listener broke");
}

TEST_F(ClipEvents, AListenersEditRunsAfterTheEditThatRaisedIt)
{
    const Lines lines = RunAll(R"(var s = app.activeDocument, clips = s.audioTracks.audioClipTracks[0].audioClips;
        var order = [];
        s.addEventListener(AudioClipEvent.EVENT_MOVED, function (e) {
            order.push(clips[0].startTime);
            if (order.length === 1)
                clips[0].startTime = 700;
            else
                console.log(order.join(' '), clips.length);
        });
        clips[0].startTime = 300;
    )");
    EXPECT_EQ(lines, (Lines{"300 700 1"}));
    EXPECT_EQ(clip_->GetStartTime(), 700);
}

} // namespace
