/*
 * Script-visible objects give the binding's tests something to call: a counter whose items cover
 * the argument, result, thread and error cases, and a session, track and clip that fire events.
 * Each DefineObject fills an Items table that ties script names to member functions and states the
 * thread an item runs on. An event fired at a clip or track climbs through GetAncestor to the
 * session, where the listeners sit, and from there to the run's application object. Owners hold
 * their children by counted pointers while children point back with raw ones, so an owner clears
 * those back pointers when it goes.
 */
#include "ScriptTestClasses.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/events/ScriptEvents.h"
#include "zvscripting/factory/ScriptObjectFactory.h"
#include "zvscripting/threads/ScriptThreads.h"

ZVSCRIPTING_REGISTER_CLASS(scripttest::Counter);
ZVSCRIPTING_REGISTER_CLASS(scripttest::TestEvent);
ZVSCRIPTING_REGISTER_CLASS(scripttest::Clip);
ZVSCRIPTING_REGISTER_CLASS(scripttest::Track);
ZVSCRIPTING_REGISTER_CLASS(scripttest::Session);
ZVSCRIPTING_REGISTER_CLASS(scripttest::TrackList);
ZVSCRIPTING_REGISTER_CLASS(scripttest::Excluded);

namespace scripttest {

using namespace zvscripting;
using zvcore::UTF16String;

Counter::Counter() : ScriptObject(GetClassname()) {}
// Scripts and factory lookups use this string, not the C++ type name:
// GetFactoryInstance("TestCounter") finds a Counter.
const char* Counter::GetClassname() { return "TestCounter"; }
const char* Counter::GetDescription() { return "A counter with one item of each shape."; }

// A getter without a setter makes a read-only property: assigning 100 to twice leaves it as it
// was. The access flag picks the thread, so one C++ member can serve items that run in different
// places.
void Counter::DefineObject()
{
    definition::Items<Counter> items;
    items.Constructor("TestCounter", 0, "Construct a counter");
    items.Property("value", &Counter::GetValue, &Counter::SetValue, kAccess_ScriptingThread, "The value (0 or more)");
    items.Property("twice", &Counter::GetTwice, kAccess_ScriptingThread, "Twice the value");
    items.Method("add", &Counter::Add, kAccess_ScriptingThread, "The sum", ParameterType<double>("a"),
                 ParameterType<double>("b"));
    // The three take methods return their argument unchanged, which leaves the argument conversion
    // as the thing under test. A NaN passed to takeInt is refused with an error naming "number",
    // the parameter name given here.
    items.Method("takeInt", &Counter::TakeInt, kAccess_ScriptingThread, "", ParameterType<int>("number"));
    items.Method("takeUnsigned", &Counter::TakeUnsigned, kAccess_ScriptingThread, "",
                 ParameterType<unsigned int>("number"));
    items.Method("takeFloat", &Counter::TakeFloat, kAccess_ScriptingThread, "", ParameterType<float>("number"));
    items.Method("echo", &Counter::Echo, kAccess_ScriptingThread, "", ParameterType<UTF16String>(u"", "text"));
    items.Method("fail", &Counter::Fail, kAccess_ScriptingThread, "Raises a script error");
    items.Method("failOther", &Counter::FailOther, kAccess_ScriptingThread, "Raises another exception");
    items.Property("onMainThread", &Counter::OnMainThread, kAccess_MainThread, "Whether it ran on the main thread");
    // Shares its getter with onMainThread but reads on the scripting thread, while its write goes
    // to the main thread. The getter therefore answers false here and true for onMainThread.
    items.Property("placeNote", &Counter::OnMainThread, &Counter::SetPlaceNote, kAccess_MainThreadChange,
                   "Where its read and write ran")
        .ReadOnScriptingThread();
    // The exclusion flag hides a single item: typeof gives "undefined" unless the run ignores
    // exclusions, and then the value 42 is readable.
    items.Property("secret", &Counter::GetSecret, kAccess_ScriptingThread | kItem_Excluded, "An excluded item");
    items.Constant("LIMIT", 100, 0, "A constant");
    items.Method("keep", &Counter::Keep, kAccess_ScriptingThread, "Keep a property list",
                 ParameterType<ScriptObjectPtr>("PropertyList", "list"));
    items.Method("invalidate", &Counter::InvalidateSelf, kAccess_ScriptingThread, "Mark the counter invalid");
    // Reading options twice gives the same object, so a script may compare the results with ===.
    items.SubObject("options", "PropertyList", false, kAccess_ScriptingThread, "A list the counter keeps");
    // The class name has no registration on purpose; a script reads the sub-object as null and
    // gets no error.
    items.SubObject("missing", "NoSuchTestClass", true, kAccess_ScriptingThread, "A class nobody registered");
    // Declared twice: the later stands.
    items.Property("twiceDeclared", &Counter::GetValue, kAccess_ScriptingThread, "first");
    items.Property("twiceDeclared", &Counter::GetTwice, kAccess_ScriptingThread, "second");
}

// Holds a reference beyond the call, and on the factory instance beyond the run as well. Passing
// null releases the list.
bool Counter::Keep(const ScriptObjectPtr& list)
{
    kept_ = list;
    return true;
}

// After this returns, a further access to the counter from the script, such as c.value, fails with
// "invalid object".
bool Counter::InvalidateSelf()
{
    Invalidate();
    return true;
}

bool Counter::SetValue(int value)
{
    // Counted before the range check, so CallCount includes refused writes: setting -1 and then 3
    // counts 2 and leaves the value at 3.
    ++calls_;
    // A refusal leaves the old value standing and reports false. Zero is accepted.
    if (value < 0)
        return false;
    value_ = value;
    return true;
}

// The text of a ScriptException reaches the script's error as it stands, behind the file and line.
bool Counter::Fail() { throw ScriptException("the counter refused"); }

// Takes the path for exceptions that are not a ScriptException: the script sees a general failure
// message, and "something else" does not appear in it.
bool Counter::FailOther() { throw std::runtime_error("something else"); }

// Answers for the calling thread, so the result shows where the binding dispatched the call.
bool Counter::OnMainThread() const { return zvcore::threads::CurrentThreadIsRegisteredMainThread(); }

// The written value is ignored; what counts is the thread the write ran on. The flag is atomic
// because writer and reader may be on different threads.
bool Counter::SetPlaceNote(bool)
{
    wroteOnMainThread_ = zvcore::threads::CurrentThreadIsRegisteredMainThread();
    return true;
}

// Both the queued events and the EVENT_CHANGED constant take their type from this string, so
// listeners added under the constant or under the literal text hear the same events.
const std::string TestEvent::kChanged = "TestEvent.Changed";

TestEvent::TestEvent() : ScriptEventObject(GetClassname()) {}
const char* TestEvent::GetClassname() { return "TestEvent"; }
const char* TestEvent::GetDescription() { return "The event of the test classes."; }

void TestEvent::DefineObject()
{
    definition::Items<TestEvent> items;
    items.Property("detail", &TestEvent::GetDetail, kAccess_ScriptingThread, "What the firing code said");
    items.Constant("EVENT_CHANGED", kChanged, 0, "A test object changed");
}

namespace {

// The event object is made from its class name, and the callback then fills it in. The callback
// owns a copy of the text because it may run after the caller's reference has ended. The result is
// QueueEvent's own answer, false when no run is there to take the event.
bool QueueTestEvent(const ScriptObjectPtr& target, const UTF16String& detail)
{
    return events::QueueEvent(target, TestEvent::GetClassname(), TestEvent::kChanged,
                              [detail](const boost::intrusive_ptr<ScriptEventObject>& event) {
                                  if (auto* test = dynamic_cast<TestEvent*>(event.get()))
                                      test->SetDetail(detail);
                              });
}

// A batched TestEvent: the clip it is fired at, the batch's detail and the event's index.
struct BatchedTestEvent {
    Clip* clip;
    // Borrowed from the batch, which holds one copy of the text for all its records; a record must
    // not be read once its batch is gone.
    const UTF16String* detail;
    int index;
};

// Builds the detail when the event object is filled, not when the record is added, which keeps a
// record down to two pointers and a number. Detail "b" with index 2 gives "b2".
void FillBatchedTestEvent(const BatchedTestEvent& record, const boost::intrusive_ptr<ScriptEventObject>& event)
{
    if (auto* test = dynamic_cast<TestEvent*>(event.get()))
        test->SetDetail(*record.detail + zvcore::UTF8to16(std::to_string(record.index)));
}

ScriptObjectPtr GetBatchedTestEventTarget(const BatchedTestEvent& record) { return ScriptObjectPtr(record.clip); }

} // namespace

Clip::Clip() : ScriptObject(GetClassname()) {}
const char* Clip::GetClassname() { return "TestClip"; }
const char* Clip::GetDescription() { return "A clip of a test track."; }

void Clip::DefineObject()
{
    definition::Items<Clip> items;
    items.Ancestor(&Clip::GetAncestor);
    items.Method("fire", &Clip::Fire, kAccess_ScriptingThread, "Queue an event at the clip",
                 ParameterType<UTF16String>(u"", "detail"));
    items.Method("fireBatch", &Clip::FireBatch, kAccess_ScriptingThread, "Queue events at the clip as one batch",
                 ParameterType<int>("count"), ParameterType<UTF16String>(u"", "detail"));
}

// Null once the track has gone, since the track's destructor clears the owner.
ScriptObjectPtr Clip::GetAncestor() const { return ScriptObjectPtr(owner_); }

bool Clip::Fire(const UTF16String& detail) { return QueueTestEvent(ScriptObjectPtr(this), detail); }

bool Clip::FireBatch(int count, const UTF16String& detail)
{
    // Built on the first call and reused by later batches: the kind ties the record type to its
    // fill and target functions, and neither depends on the clip or the text.
    static const auto kind = events::MakeRecordEventKind<BatchedTestEvent, &FillBatchedTestEvent,
                                                         &GetBatchedTestEventTarget>(TestEvent::GetClassname());
    static const events::EventType changed(TestEvent::kChanged);
    // A negative count is raised to 0 before the cast, as -1 cast to size_t would become a huge
    // size. The loop below then adds nothing.
    events::EventBatch batch(static_cast<size_t>(std::max(count, 0)));
    // Must come before the records are added, because each of them stores this pointer.
    const UTF16String* kept = batch.KeepText(detail);
    for (int i = 0; i < count; ++i)
        batch.Add(kind, changed, BatchedTestEvent{this, kept, i});
    return batch.Queue();
}

Track::Track() : ScriptObject(GetClassname()) {}

// A script or a queued event may hold a clip longer than its track lives. Clearing the raw back
// pointer makes such a clip answer a null ancestor instead of reaching into a destroyed track.
Track::~Track()
{
    for (auto& clip : clips_)
        clip->SetOwner(nullptr);
}
const char* Track::GetClassname() { return "TestTrack"; }
const char* Track::GetDescription() { return "A track of the test session."; }

void Track::DefineObject()
{
    definition::Items<Track> items;
    items.Ancestor(&Track::GetAncestor);
    items.Method("clip", &Track::GetClip, kAccess_ScriptingThread, "The clip at the index (made on first use)",
                 ParameterType<int>("index"));
    items.Method("fire", &Track::Fire, kAccess_ScriptingThread, "Queue an event at the track",
                 ParameterType<UTF16String>(u"", "detail"));
}

ScriptObjectPtr Track::GetAncestor() const { return ScriptObjectPtr(owner_); }

ScriptObjectPtr Track::GetClip(int index)
{
    // Valid indexes are 0 to 64, so a track holds at most 65 clips and a script cannot make the
    // loop below grow without bound.
    if (index < 0 || index > 64)
        throw ScriptException(kScriptException_OutOfRange);
    // Fills every gap up to the index: clip(2) on an empty track makes clips 0, 1 and 2. Later
    // calls find them in place and return the same objects, on which the identity checks in
    // scripts depend.
    while (clips_.size() <= static_cast<size_t>(index)) {
        auto clip = factory::CreateObject<Clip>();
        clip->SetOwner(this);
        clips_.push_back(clip);
    }
    return ScriptObjectPtr(clips_[static_cast<size_t>(index)].get());
}

bool Track::Fire(const UTF16String& detail) { return QueueTestEvent(ScriptObjectPtr(this), detail); }

Session::Session() : ScriptObject(GetClassname()) {}

Session::~Session()
{
    // The tracks point back at their session.
    for (auto& track : tracks_)
        track->SetOwner(nullptr);
}

const char* Session::GetClassname() { return "TestSession"; }
const char* Session::GetDescription() { return "The test session: an event target owning tracks."; }

void Session::DefineObject()
{
    definition::Items<Session> items;
    // This flag gives the object addEventListener and removeEventListener. Track and Clip lack it,
    // so their events are heard by climbing to the session.
    items.AddObjectFlag(kObjectFlag_EventTarget);
    items.Ancestor(&Session::GetAncestor);
    items.Method("track", &Session::GetTrack, kAccess_ScriptingThread, "The track at the index (made on first use)",
                 ParameterType<int>("index"));
    items.Method("fire", &Session::Fire, kAccess_ScriptingThread, "Queue an event at the session",
                 ParameterType<UTF16String>(u"", "detail"));
    items.Method("fireLater", &Session::FireLater, kAccess_ScriptingThread,
                 "Queue an event from the main thread later; the run waits for it", ParameterType<int>("milliseconds"),
                 ParameterType<UTF16String>(u"", "detail"));
    items.Method("waitGate", &Session::WaitGate, kAccess_ScriptingThread,
                 "Wait on a gate the main thread opens after the time (-1: never)", ParameterType<int>("milliseconds"));
    items.Property("tracks", &Session::GetTracks, kAccess_ScriptingThread, "The tracks made so far");
}

// The last step of the climb from clip to track to session; it belongs to the current run, not to
// the session.
ScriptObjectPtr Session::GetAncestor() const { return GetRunApplicationObject(); }

ScriptObjectPtr Session::GetTrack(int index)
{
    if (index < 0 || index > 64)
        throw ScriptException(kScriptException_OutOfRange);
    // Grows like Track::GetClip: track(3) on an empty session makes four tracks, each pointing
    // back here.
    while (tracks_.size() <= static_cast<size_t>(index)) {
        auto track = factory::CreateObject<Track>();
        track->SetOwner(this);
        tracks_.push_back(track);
    }
    return ScriptObjectPtr(tracks_[static_cast<size_t>(index)].get());
}

bool Session::Fire(const UTF16String& detail) { return QueueTestEvent(ScriptObjectPtr(this), detail); }

bool Session::FireLater(int milliseconds, const UTF16String& detail)
{
    // The run stays open while a copy of this token lives. The posted task holds one, so the event
    // is queued before the task lets go; without it the run could end before the delay is over.
    auto token = threads::BeginPendingWork();
    // The counted pointer keeps the session alive until the delayed task has run or been dropped.
    boost::intrusive_ptr<Session> self(this);
    zvcore::threads::MainThreadQueue::Get().PostDelayed(
        [self, detail, token] { QueueTestEvent(ScriptObjectPtr(self.get()), detail); },
        std::chrono::milliseconds(milliseconds));
    return static_cast<bool>(token);
}

bool Session::WaitGate(int milliseconds)
{
    // Shared with the posted task, which may still be waiting in the queue when the run's deadline
    // ends this call.
    auto gate = std::make_shared<zvcore::threads::Gate>(false);
    gateOutcome_ = false;
    // 0 still goes through the main thread's queue; a negative time posts nothing, so the gate
    // stays closed.
    if (milliseconds >= 0) {
        boost::intrusive_ptr<Session> self(this);
        zvcore::threads::MainThreadQueue::Get().PostDelayed(
            [self, gate] {
                // Set before the gate opens, since the waiting script reads it as soon as it
                // passes.
                self->gateOutcome_ = true;
                gate->Open();
            },
            std::chrono::milliseconds(milliseconds));
    }
    gate->PassThrough(360000);
    // Tells whether the task ran, not what PassThrough returned: a wait that ends with the gate
    // still closed gives false.
    return gateOutcome_;
}

// Makes a new list on each read, so two reads of tracks are different objects, though their
// elements are the same tracks. The list holds the session by a counted pointer and the session
// does not keep the list, so no cycle forms.
ScriptObjectPtr Session::GetTracks()
{
    auto list = factory::CreateObject<TrackList>();
    if (list)
        list->SetSession(this);
    return ScriptObjectPtr(list.get());
}

TrackList::TrackList() : ScriptObject(GetClassname()) {}
const char* TrackList::GetClassname() { return "TestTrackList"; }
const char* TrackList::GetDescription() { return "The tracks of a test session."; }

void TrackList::DefineObject()
{
    definition::Items<TrackList> items;
    items.Length(&TrackList::GetLength, kAccess_ScriptingThread);
    items.Index(&TrackList::GetAt, kAccess_ScriptingThread);
}

int TrackList::GetLength() const { return session_ ? session_->TrackCount() : 0; }

ScriptObjectPtr TrackList::GetAt(int index) const
{
    // The bounds check must precede GetTrack, which would otherwise make the missing tracks. With
    // two tracks, [5] gives null and the length stays 2.
    if (!session_ || index < 0 || index >= session_->TrackCount())
        return nullptr;
    return session_->GetTrack(index);
}

Excluded::Excluded() : ScriptObject(GetClassname()) {}
const char* Excluded::GetClassname() { return "TestExcluded"; }
const char* Excluded::GetDescription() { return "A class kept from scripts unless asked."; }

void Excluded::DefineObject()
{
    definition::Items<Excluded> items;
    // Excludes the whole class, whereas Counter's secret excludes one item: the global name
    // TestExcluded itself is undefined in an ordinary run.
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("answer", &Excluded::GetAnswer, kAccess_ScriptingThread, "Seven");
}

} // namespace scripttest
