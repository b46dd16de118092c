/*
 * Holds one store of typed settings in memory as a serializer tree and moves it between that tree
 * and an XML file. Typed reads and writes become text plus a type name, so they share the tree
 * with the string-based calls. A successful write signals its section and, if the text differs,
 * marks the tree as changed. That mark, the file the tree came from and its version decide at
 * commit whether the store's own file is replaced, backed up first or left alone. Initialize has
 * to precede reads, writes, loads and commits; Terminate ends that period, with a last commit if
 * asked.
 */
#include "Preferences/SettingsBaseImpl.h"

#include "SettingsValueTypeList.h"

#include <csignal>
#include <string>

#include "Preferences/SettingsValueText.h"
#include "Preferences/XMLLoader.h"
#include "Telvo/Obfuscation.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/config/UsageLogger.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/utility/DebugStream.h"
#include "zvcore/utility/ExactConversion.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;
namespace sv = settingsvalue;

// A failed precondition: reported once per site unless silenced there, then the caller takes its
// own failure path.
bool ReportCheck(bool* silence, const char* condition, const char* message, int line, const char* function)
{
    // The trap is raised only if the dialog call returns true and a debugger is attached;
    // otherwise execution just goes on to the false result, which becomes the value of the failed
    // check.
    if (zvcore::debug::BreakAfterAssertDialog(silence, condition, std::string(message) + "\r\n", __FILE__, line,
                                              function) &&
        zvcore::debug::IsDebuggerAttached())
        std::raise(SIGTRAP);
    return false;
}

// Yields the condition as a bool expression. Every expansion has its own lambda and therefore its
// own static flag, which is what keeps silencing local to one site. The condition is evaluated
// outside the lambda, which captures nothing, so the texts passed in have to be usable without a
// capture, as literals are.
#define HV_SETTINGS_CHECK(cond, conditionText, message, function)                                  \
    ((cond) ? true : [] {                                                                           \
        static bool silence = false;                                                                \
        return ReportCheck(&silence, conditionText, message, __LINE__, function);                   \
    }())

// Reads mIsInitialized, so it works only inside the class's non-static members.
#define HV_REQUIRE_INITIALIZED(function)                                                           \
    HV_SETTINGS_CHECK(mIsInitialized, "mIsInitialized", "not initialized!", function)

// Expects a parameter called section in the calling method.
#define HV_REQUIRE_SECTION(function) HV_SETTINGS_CHECK(!section.empty(), "!inSection.empty()", "bad section!", function)

void TraceStore(const std::string& message)
{
    static const zvcore::debug::TraceChannel site("app::SettingsBaseImpl", 5);
    site(message);
}

// Type names, built once so that a typed read allocates nothing for them.
const UTF16String& Tag(short) { static const UTF16String t = sv::kTypeInt16; return t; }
// The argument only selects the overload and its value is ignored, so callers may pass a
// default-made one. The returned reference is to a static and outlives the call.
const UTF16String& Tag(unsigned short) { static const UTF16String t = sv::kTypeUInt16; return t; }
const UTF16String& Tag(int) { static const UTF16String t = sv::kTypeInt32; return t; }
const UTF16String& Tag(unsigned) { static const UTF16String t = sv::kTypeUInt32; return t; }
const UTF16String& Tag(long long) { static const UTF16String t = sv::kTypeInt64; return t; }
const UTF16String& Tag(float) { static const UTF16String t = sv::kTypeFloat; return t; }
const UTF16String& Tag(double) { static const UTF16String t = sv::kTypeDouble; return t; }
const UTF16String& Tag(bool) { static const UTF16String t = sv::kTypeBool; return t; }
const UTF16String& Tag(const UTF16String&) { static const UTF16String t = sv::kTypeString; return t; }
// Both string kinds share one type name, so the tree's type check does not tell them apart and a
// value written as one can be read as the other.
const UTF16String& Tag(const SettingsUTF8String&) { return Tag(UTF16String()); }
const UTF16String& Tag(const zvcore::geom::PointT<int>&) { static const UTF16String t = sv::kTypePoint32; return t; }
const UTF16String& Tag(const zvui::paint::ColorRGBA&) { static const UTF16String t = sv::kTypeColorRGBA; return t; }
const UTF16String& Tag(const zvmediatypes::utility::BeatInfo&)
{
    static const UTF16String t = sv::kTypeBeatInfo;
    return t;
}
const UTF16String& Tag(zvmediatypes::utility::TimecodeFormat)
{
    static const UTF16String t = sv::kTypeTimecodeFormat;
    return t;
}
const UTF16String& Tag(const SettingsChannelLayout&)
{
    static const UTF16String t = sv::kTypeAudioChannelLayout;
    return t;
}

// Fallback for types without an overload below; for an exact match the plain overloads win over
// the template.
template <typename T>
UTF16String ToText(const T& value)
{
    return sv::ToText(value);
}
UTF16String ToText(const UTF16String& value) { return value; }
UTF16String ToText(const zvcore::geom::PointT<int>& p) { return sv::PointToText(p.x, p.y); }
UTF16String ToText(const zvui::paint::ColorRGBA& c) { return sv::ColorToText({c.red, c.green, c.blue, c.alpha}); }
UTF16String ToText(const zvmediatypes::utility::BeatInfo& b) { return sv::BeatInfoToText(b); }
// The enumerator's number is what gets stored, so renumbering the enum would change the meaning of
// settings already saved.
UTF16String ToText(zvmediatypes::utility::TimecodeFormat f) { return sv::ToText(static_cast<int>(f)); }
UTF16String ToText(const SettingsChannelLayout& layout)
{
    return sv::ChannelLayoutToText(std::vector<uint32_t>(layout.begin(), layout.end()));
}

// Each FromText returns false when the text does not parse, and GetValue then refuses the read.
template <typename T>
bool FromText(const UTF16String& text, T& value)
{
    return sv::FromText(text, value);
}
bool FromText(const UTF16String& text, UTF16String& value)
{
    value = text;
    return true;
}
bool FromText(const UTF16String& text, zvcore::geom::PointT<int>& p) { return sv::PointFromText(text, p.x, p.y); }
bool FromText(const UTF16String& text, zvui::paint::ColorRGBA& c)
{
    // Parsed into a local array first, so that c keeps its old colour when the text is bad. The
    // order red, green, blue, alpha has to match the one in ToText.
    std::array<float, 4> rgba{};
    if (!sv::ColorFromText(text, rgba))
        return false;
    c = {rgba[0], rgba[1], rgba[2], rgba[3]};
    return true;
}
bool FromText(const UTF16String& text, zvmediatypes::utility::BeatInfo& b) { return sv::BeatInfoFromText(text, b); }
bool FromText(const UTF16String& text, zvmediatypes::utility::TimecodeFormat& f)
{
    // Goes through an int because that is how ToText wrote the format; f is assigned only once the
    // number has parsed.
    int number = 0;
    if (!sv::FromText(text, number))
        return false;
    f = static_cast<zvmediatypes::utility::TimecodeFormat>(number);
    return true;
}
bool FromText(const UTF16String& text, SettingsChannelLayout& layout)
{
    // All codes are parsed before the layout is touched, so a bad text leaves it as it was.
    std::vector<uint32_t> codes;
    if (!sv::ChannelLayoutFromText(text, codes))
        return false;
    // Sizes the layout to the number of codes so that the loop can assign by index: two codes give
    // two placeholder entries, both then overwritten. No codes give an empty layout.
    layout.assign(codes.size(), zvmediatypes::kAudioChannel_Unknown);
    for (size_t i = 0; i < codes.size(); ++i)
        layout[i] = static_cast<zvmediatypes::AudioChannelDescription>(codes[i]);
    return true;
}

// Lets SetValue choose at compile time how a changed value is recorded for the usage log.
template <typename T>
constexpr bool kIsStringType = std::is_same_v<T, UTF16String> || std::is_same_v<T, SettingsUTF8String>;

/// Whether the tree took the read or write; a key held under another type is reported first.
bool Accepted(const SettingsBaseImpl& store, E_SerializerError result, const UTF16String& section,
              const UTF16String& key)
{
    if (result == kSerializerTypeMismatch)
        store.ReportUnmatchedValueType(section, key);
    return result == kSerializerNoError;
}

// The switch for mismatch reports is itself a setting, looked up in the tree of the store that had
// the mismatch.
constexpr char16_t kTestFlagsSection[] = u"Root.QETestFlags";
constexpr char16_t kReportMismatchFlag[] = u"ReportUnmatchedValueType";
constexpr char kUsageCategory[] = "Preferences";
constexpr char16_t kTopSection[] = u"Root";

} // namespace

// Reads nothing from disk; that waits for Initialize. The schema version is kept here as well as
// in the serializer so that a load can compare it with the version found in the file.
SettingsBaseImpl::SettingsBaseImpl(uint32_t schemaVersion, const UTF16String& commitFilename)
    : mSerializer(schemaVersion), mCommitFilename(commitFilename), mSchemaVersion(schemaVersion)
{
}

SettingsBaseImpl::~SettingsBaseImpl() = default;

UTF16String SettingsBaseImpl::GetCommitFilename() const { return mCommitFilename; }

// Built afresh on each call. Load and commit compare other files with this one to tell the store's
// own file from an import or an export.
File SettingsBaseImpl::OwnFile() const { return File(Dir::PrefDir(), mCommitFilename, false); }

void SettingsBaseImpl::ReportUnmatchedValueType(const UTF16String& section, const UTF16String& key) const
{
    // The flag is read without a report of its own: stored under another type, it is not set.
    UTF16String text;
    // A copy, because the serializer writes the stored type back into this argument. Asking the
    // serializer directly also avoids a loop: GetValue would report a mismatch by calling this
    // method again.
    UTF16String type = Tag(false);
    if (mSerializer.GetValue(kTestFlagsSection, kReportMismatchFlag, text, type) != kSerializerNoError)
        return;
    bool report = false;
    sv::FromText(text, report);
    if (!report)
        return;
    zvcore::oUTF16StringStream message;
    message << u"The key " << u'"' << key << u'"' << u" of section " << u'"' << section << u'"' << u" of "
            << mCommitFilename
            << u" is either being overridden or fetched via a different value type than what was used when "
               u"originally set.  Please report this as a bug!";
    zvcore::utility::streams::Debug() << message.str() << zvcore::endl;
}

void SettingsBaseImpl::Initialize(bool load, File* file)
{
    HV_SETTINGS_CHECK(!mIsInitialized, "!mIsInitialized", "doubly initialized??", "app::SettingsBaseImpl::Initialize");
    // Has to be set before the load below, which refuses to run on a store that is not
    // initialized. The load's result is not passed on: after a failed one the store is still
    // initialized and usable.
    mIsInitialized = true;
    mTreeFile = File();
    mChangedSinceRead = false;
    if (load) {
        if (file)
            LoadSettingsFromFile(*file);
        else
            LoadSettingsFromFile();
    }
}

void SettingsBaseImpl::Terminate(bool commit)
{
    HV_SETTINGS_CHECK(mIsInitialized, "mIsInitialized", "terminated without being initialized??",
                      "app::SettingsBaseImpl::Terminate");
    if (commit) {
        // What the own file already holds is not written again at shut-down: a run that changed no
        // setting leaves its settings files as they are (no temporary file, flush and rename per
        // store). The listeners still hear of the commit, and whatever they change is written.
        mLeaveUnchangedOwnFile = true;
        // The flag is raised for this one commit only, so a commit asked for at any other time
        // still writes the file even when nothing changed.
        CommitSettingsToFile();
        mLeaveUnchangedOwnFile = false;
    }
    // Cleared last, because the commit above requires an initialized store.
    mIsInitialized = false;
}

// Replaces the whole tree with the file's contents. The three early refusals leave the current
// tree alone; past them the old settings are dropped, even if the read then fails.
bool SettingsBaseImpl::LoadSettingsFromFile(const File& file)
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::LoadSettingsFromFile"))
        return false;
    if (!XMLLoader::IsLoaded())
        return false;
    const UTF16String path = file.FullPath();
    if (path.empty())
        return false;
    mSerializer.RemoveAllSections();
    // Reset before the read, so that after a failure no file counts as read. A later commit then
    // treats a file still on disk as unread and backs it up before replacing it.
    mTreeFile = File();
    mChangedSinceRead = false;
    mTreeFileIsCurrentVersion = false;
    uint32_t fileVersion = 0;
    if (!mSerializer.ReadFile(path, fileVersion)) {
        const std::string why = mSerializer.GetReadFailureText();
        switch (mSerializer.GetReadFailure()) {
        case Serializer::ReadFailure::None:
        case Serializer::ReadFailure::FileMissing: break; // a first run
        case Serializer::ReadFailure::FileUnreadable: ReportProblem(SettingsFileProblem::Unreadable, file, why); break;
        // Both cases reach listeners under the same problem value; only the reason text can tell
        // them apart.
        case Serializer::ReadFailure::Damaged:
        case Serializer::ReadFailure::OtherVersion: ReportProblem(SettingsFileProblem::Damaged, file, why); break;
        }
        if (file.Exists())
            TraceStore("\"" + zvcore::UTF16to8(path) + "\" could not be read (" + why + "); it is kept until a value changes");
        return false;
    }
    mTreeFile = file;
    // If a file of version 3 is read by a store of version 4, this is false, and the commit in
    // Terminate rewrites the file although no setting changed.
    mTreeFileIsCurrentVersion = fileVersion == mSchemaVersion;
    // A tree read from another file (an earlier version's, a shared one) is meant to become this
    // store's own: like an imported tree, it counts as a change of whatever file is there.
    mChangedSinceRead = !(file == OwnFile());
    if (!mSectionChangedSignals.empty())
        NotifyAllSectionsChanged();
    return true;
}

bool SettingsBaseImpl::LoadSettingsFromFile() { return LoadSettingsFromFile(OwnFile()); }

// Swaps in another serializer's tree. As no file counts as read afterwards, the next commit over
// an existing own file makes a backup first.
bool SettingsBaseImpl::LoadSettingsFromSerializer(const Serializer& serializer)
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::LoadSettingsFromSerializer"))
        return false;
    mSerializer.RemoveAllSections();
    mSerializer.ImportRootSection(serializer);
    // An imported tree is meant to be kept: it counts as a change of whatever file is there.
    mTreeFile = File();
    mChangedSinceRead = true;
    mTreeFileIsCurrentVersion = false;
    if (!mSectionChangedSignals.empty())
        NotifyAllSectionsChanged();
    return true;
}

// Decides whether a commit may overwrite the own file. It may if no file is there or if the tree
// was read from it or last written to it. An unread file stays when nothing changed; otherwise it
// must first be copied to a free backup name.
bool SettingsBaseImpl::MayReplaceOwnFile(const File& file)
{
    if (!file.Exists() || file == mTreeFile)
        return true;
    if (!mChangedSinceRead) {
        TraceStore("\"" + zvcore::UTF16to8(file.FullPath()) + "\" was not read and nothing changed: left as it is");
        return false;
    }
    // Keep the file that was never read: the user may want it back.
    for (int n = 0; n < 100; ++n) {
        // Pass 0 tries the suffix .bak, pass 1 .bak.1, and the last pass .bak.99. Names already
        // taken are skipped, so earlier backups survive.
        const UTF16String suffix = n == 0 ? UTF16String(u".bak") : u".bak." + zvcore::AsciiToUTF16(std::to_string(n));
        const File backup(file.Parent(), file.GetName() + suffix, false);
        if (backup.Exists())
            continue;
        try {
            file.CopyTo(backup, false);
        } catch (const zvcore::filesupport::file_exception& e) {
            // Without a backup the commit is refused, since writing would destroy the only copy of
            // the unread settings.
            TraceStore(std::string("no backup of the unread settings file: ") + e.what());
            ReportProblem(SettingsFileProblem::Unwritable, file,
                          "the file that was not read could not be kept as a backup first");
            return false;
        }
        TraceStore("\"" + zvcore::UTF16to8(file.FullPath()) + "\" kept as \"" + zvcore::UTF16to8(backup.FullPath()) +
                   "\"");
        return true;
    }
    // Reached only when all 100 names are taken.
    TraceStore("no free backup name for \"" + zvcore::UTF16to8(file.FullPath()) + "\"");
    ReportProblem(SettingsFileProblem::Unwritable, file, "there is no free name to keep the unread file as a backup");
    return false;
}

void SettingsBaseImpl::ReportProblem(SettingsFileProblem problem, const File& file, const std::string& reason)
{
    mFileProblemSignal(problem, file.FullPath(), reason);
}

void SettingsBaseImpl::EnsureTopSection()
{
    // The serializer writes only a tree with a top section; an empty store still writes its file,
    // with its schema version, so that the next start reads it. A key set and removed again leaves
    // the section it created.
    std::vector<UTF16String> topSections;
    // A failed query is treated like an empty list, and a top section is then created.
    if (mSerializer.GetSections(u".", topSections) == kSerializerNoError && !topSections.empty())
        return;
    if (mSerializer.SetValue(kTopSection, kTopSection, UTF16String(), sv::kTypeString) == kSerializerNoError)
        mSerializer.RemoveKey(kTopSection, kTopSection);
}

bool SettingsBaseImpl::CommitSettingsToFile(const File& file)
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::CommitSettingsToFile"))
        return false;
    if (!XMLLoader::IsLoaded())
        return false;
    if (file.FullPath().empty())
        return false;
    // Comes before all the decisions below, so that what listeners change here sets the changed
    // mark in time and becomes part of this same write.
    NotifySettingsAboutToBeCommitted();
    const bool ownFile = file == OwnFile();
    // A refusal is reported only when there are changes that would be lost; with nothing changed
    // the commit fails quietly.
    if (ownFile && mOwnFileWritesRefused) {
        if (mChangedSinceRead)
            ReportProblem(SettingsFileProblem::Unwritable, file, mWritesRefusedReason);
        return false;
    }
    if (ownFile && !MayReplaceOwnFile(file))
        return false;
    // Every condition has to hold for the write to be skipped. If the file was deleted since it
    // was read, for instance, Exists is false and it is written anew.
    if (ownFile && mLeaveUnchangedOwnFile && !mChangedSinceRead && mTreeFileIsCurrentVersion && file == mTreeFile &&
        file.Exists()) {
        TraceStore("\"" + zvcore::UTF16to8(file.FullPath()) + "\" holds every setting already: left as it is");
        return true;
    }
    EnsureTopSection();
    // The writer saves through a temporary file of its own and a rename.
    if (!mSerializer.WriteFile(file.FullPath())) {
        // The changed mark stays set on this path, so a later commit tries again.
        const std::string why = mSerializer.GetWriteFailureText();
        TraceStore("\"" + zvcore::UTF16to8(file.FullPath()) + "\" could not be written: " + why);
        ReportProblem(SettingsFileProblem::Unwritable, file, why);
        return false;
    }
    // Writing to any other file is an export: the changed mark stays, and the own file is still
    // due to be written.
    if (ownFile) {
        mTreeFile = file;
        mChangedSinceRead = false;
        mTreeFileIsCurrentVersion = true;
    }
    return true;
}

bool SettingsBaseImpl::CommitSettingsToFile()
{
    // A failed commit keeps the recorded changes for the next one. Only this overload logs them,
    // so an export does not use them up.
    if (!CommitSettingsToFile(OwnFile()))
        return false;
    LogChangedValues();
    return true;
}

SettingsAboutToBeCommittedSignal* SettingsBaseImpl::GetSettingsAboutToBeCommittedSignal()
{
    return &mSettingsAboutToBeCommittedSignal;
}

SettingsFileProblemSignal* SettingsBaseImpl::GetFileProblemSignal() { return &mFileProblemSignal; }

// Affects only commits to the own file; exports still go through. The reason is what listeners
// receive when a commit with changes is turned down.
void SettingsBaseImpl::SetOwnFileWritesRefused(bool refused, const std::string& reason)
{
    mOwnFileWritesRefused = refused;
    mWritesRefusedReason = reason;
}

SectionChangedSignal* SettingsBaseImpl::GetSectionChangedSignal(const UTF16String& section)
{
    if (!HV_REQUIRE_SECTION("app::SettingsBaseImpl::GetSectionChangedSignal"))
        return nullptr;
    // The first request for a section creates its signal, and later ones return the same entry.
    // The store owns it, so the caller must not delete it.
    return &mSectionChangedSignals.try_emplace(section).first->second;
}

bool SettingsBaseImpl::IsSignalingSuspended(const UTF16String& section) const
{
    if (!HV_REQUIRE_SECTION("app::SettingsBaseImpl::IsSignalingSuspended"))
        return false;
    // Sections that were never suspended have no entry, while resumed ones keep an entry set to
    // false. Both count as not suspended.
    auto it = mSuspendedSections.find(section);
    return it != mSuspendedSections.end() && it->second;
}

void SettingsBaseImpl::ViewSuspendedSignals(zvcore::UTF16OutputStream& out) const
{
    out << u"Sections with Suspended Signals:" << zvcore::endl;
    bool any = false;
    for (const auto& [path, suspended] : mSuspendedSections) {
        if (!suspended)
            continue;
        out << path << zvcore::endl;
        any = true;
    }
    if (!any)
        out << u"None." << zvcore::endl;
}

bool SettingsBaseImpl::SuspendSignaling(const UTF16String& section)
{
    if (!HV_REQUIRE_SECTION("app::SettingsBaseImpl::SuspendSignaling"))
        return false;
    // A plain flag, not a count: two suspensions are undone by a single resume.
    mSuspendedSections[section] = true;
    return true;
}

bool SettingsBaseImpl::ResumeSignaling(const UTF16String& section, bool notify, void* sender)
{
    if (!HV_REQUIRE_SECTION("app::SettingsBaseImpl::ResumeSignaling"))
        return false;
    // Cleared before the notification, which would otherwise be swallowed as suspended. Changes
    // made meanwhile were not queued: with notify set, one signal stands for all of them, and
    // without it they go unannounced.
    mSuspendedSections[section] = false;
    if (notify)
        NotifySectionChanged(section, sender);
    return true;
}

bool SettingsBaseImpl::GetValueAsString(const UTF16String& section, const UTF16String& key, UTF16String& value,
                                        UTF16String& type) const
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::GetValueAsString"))
        return false;
    UTF16String text;
    UTF16String storedType; // empty: mismatches every stored type, which then comes back
    const E_SerializerError result = mSerializer.GetValue(section, key, text, storedType);
    // A mismatch is the expected answer to the empty type and counts as success. On a real
    // failure, value and type keep what the caller put in them.
    if (result != kSerializerNoError && result != kSerializerTypeMismatch)
        return false;
    value = std::move(text);
    type = std::move(storedType);
    return true;
}

bool SettingsBaseImpl::SetValueAsString(const UTF16String& section, const UTF16String& key, const UTF16String& value,
                                        const UTF16String& type, void* sender)
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::SetValueAsString"))
        return false;
    // Must be worked out before the write; afterwards the stored text would equal the new one and
    // no change would be seen. Only the text is compared, not the type.
    const bool differs = DiffersFromCurrentValue(section, key, value);
    if (!Accepted(*this, mSerializer.SetValue(section, key, value, type), section, key))
        return false;
    if (differs)
        mChangedSinceRead = true;
    NotifySectionChanged(section, sender);
    return true;
}

bool SettingsBaseImpl::RemoveKey(const UTF16String& section, const UTF16String& key, void* sender)
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::RemoveKey"))
        return false;
    UTF16String text, type;
    // Looked up before the removal, so that removing a key that was not there does not mark the
    // tree as changed.
    const bool existed = GetValueAsString(section, key, text, type);
    if (mSerializer.RemoveKey(section, key) != kSerializerNoError)
        return false;
    if (existed)
        mChangedSinceRead = true;
    NotifySectionChanged(section, sender);
    return true;
}

bool SettingsBaseImpl::RemoveAllContentsOfSection(const UTF16String& section, void* sender)
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::RemoveAllContentsOfSection"))
        return false;
    if (mSerializer.RemoveAllContentsOfSection(section) != kSerializerNoError)
        return false;
    // Set without checking whether the section held anything, so clearing an empty one also counts
    // as a change.
    mChangedSinceRead = true;
    NotifySectionChanged(section, sender);
    return true;
}

size_t SettingsBaseImpl::GetKeyCount(const UTF16String& section) const
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::GetKeyCount"))
        return 0;
    size_t count = 0;
    // Zero can mean an empty section, a failed query or a store that is not initialized; callers
    // cannot tell which.
    return mSerializer.GetKeyCount(section, count) == kSerializerNoError ? count : 0;
}

// Lists the child sections in brackets, then the keys with their texts. The type is added only for
// values that are not strings.
bool SettingsBaseImpl::View(const UTF16String& section, zvcore::UTF16OutputStream& out) const
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::View"))
        return false;
    std::vector<UTF16String> children;
    if (mSerializer.GetSections(section, children) != kSerializerNoError)
        return false;
    for (const UTF16String& child : children)
        out << u"[" << child << u"]" << zvcore::endl;
    Serializer::KeyValueMap entries;
    if (mSerializer.GetKeyValueMap(section, entries) != kSerializerNoError)
        return false;
    for (const auto& [key, entry] : entries) {
        out << key << u" = " << entry.first;
        if (entry.second != sv::kTypeString)
            out << u" (of type " << entry.second << u")";
        out << zvcore::endl;
    }
    return true;
}

void SettingsBaseImpl::NotifySettingsAboutToBeCommitted() { mSettingsAboutToBeCommittedSignal(); }

void SettingsBaseImpl::NotifySectionChanged(const UTF16String& section, void* sender)
{
    // A notification for a suspended section is dropped, not kept for later.
    if (IsSignalingSuspended(section))
        return;
    auto it = mSectionChangedSignals.find(section);
    if (it != mSectionChangedSignals.end())
        it->second(sender);
}

void SettingsBaseImpl::NotifyAllSectionsChanged()
{
    // Used after a whole tree was replaced, so there is no single sender to name and listeners get
    // null.
    for (auto& [path, signal] : mSectionChangedSignals)
        if (!IsSignalingSuspended(path))
            signal(nullptr);
}

bool SettingsBaseImpl::DiffersFromCurrentValue(const UTF16String& section, const UTF16String& key,
                                               const UTF16String& text) const
{
    UTF16String current, currentType;
    // A key that does not exist yet counts as different, so its first write is a change. With "5"
    // stored, writing "5" gives false and "6" gives true.
    if (!GetValueAsString(section, key, current, currentType))
        return true;
    return current != text;
}

void SettingsBaseImpl::RecordChange(const UTF16String& section, const UTF16String& key, const UTF16String& text)
{
    zvcore::threads::RecursiveLock lock(mChangedValuesMutex);
    // Key Width of section Root.View is filed as "Root.View:Width". A later change of the same key
    // overwrites the earlier one, so only the last text reaches the log.
    mChangedValues[section + u":" + key] = text;
}

void SettingsBaseImpl::LogChangedValues()
{
    zvcore::threads::RecursiveLock lock(mChangedValuesMutex);
    if (const auto logger = zvcore::config::UsageLogger::Get())
        for (const auto& [changeKey, text] : mChangedValues)
            logger->LogEvent(kUsageCategory, zvcore::UTF16to8(changeKey).c_str(), text);
    // Cleared even when there is no logger, so that the map does not keep old changes. The lock is
    // held throughout, so a change recorded by another thread waits and lands in the next batch.
    mChangedValues.clear();
}

// Asks the tree for the key under T's type name. A match is parsed, a number held as another
// numeric type goes to ReadOtherNumber, and other mismatches are reported and refused.
template <SettingsValueType T>
bool SettingsBaseImpl::GetValue(const UTF16String& section, const UTF16String& key, T& value) const
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::GetValue"))
        return false;
    // Kept per thread so that their capacity is reused: a scalar read then allocates nothing.
    struct Scratch {
        UTF16String text, type;
    };
    thread_local Scratch scratch;
    UTF16String& text = scratch.text;
    // Works both ways: the expected type goes in, and on a mismatch the stored type comes back. It
    // therefore has to be set again on every call, just as text is cleared of the previous read.
    scratch.type = Tag(T{});
    text.clear();
    const E_SerializerError result = mSerializer.GetValue(section, key, text, scratch.type);
    if constexpr (zvcore::utility::kIsExactNumber<T>) {
        // A number stored as another numeric type (a hand-edited or older file) is read when it
        // converts without loss.
        if (result == kSerializerTypeMismatch)
            return ReadOtherNumber(section, key, text, scratch.type, value);
    }
    if (!Accepted(*this, result, section, key))
        return false;
    // Parsed into a local first, so that a text that does not convert leaves the caller's value,
    // perhaps a default, untouched.
    T read{};
    if (!FromText(text, read))
        return false;
    value = std::move(read);
    return true;
}

template <typename T>
bool SettingsBaseImpl::ReadOtherNumber(const UTF16String& section, const UTF16String& key, const UTF16String& text,
                                       const UTF16String& storedType, T& value) const
{
    // The argument only picks the stored type; its copy receives the parsed number, which then has
    // to fit T exactly. A stored int 300 can be read as a short, but 70000 cannot, nor can a
    // stored double 2.5 be read as an int.
    const auto from = [&text, &value](auto stored) {
        return FromText(text, stored) && zvcore::utility::ConvertExactly(stored, value);
    };
    // Stays false for a stored type outside the chain below, such as a bool or a string, which
    // then ends in the warning.
    bool read = false;
    if (storedType == sv::kTypeInt16)
        read = from(short(0));
    else if (storedType == sv::kTypeUInt16)
        read = from(static_cast<unsigned short>(0));
    else if (storedType == sv::kTypeInt32)
        read = from(0);
    else if (storedType == sv::kTypeUInt32)
        read = from(0u);
    else if (storedType == sv::kTypeInt64)
        read = from(0ll);
    else if (storedType == sv::kTypeFloat)
        read = from(0.0f);
    else if (storedType == sv::kTypeDouble)
        read = from(0.0);
    if (read)
        return true;
    // This trace does not depend on the test flag, whereas the report after it does.
    static const zvcore::debug::TraceChannel warning("HvLog.Preferences", 1);
    warning("warning: the setting \"" + zvcore::UTF16to8(key) + "\" of \"" + zvcore::UTF16to8(section) + "\" holds the " +
            zvcore::UTF16to8(storedType) + " \"" + zvcore::UTF16to8(text) + "\", which is no " +
            zvcore::UTF16to8(Tag(T{})) + " value: it is ignored");
    ReportUnmatchedValueType(section, key);
    return false;
}

template <SettingsValueType T>
bool SettingsBaseImpl::SetValue(const UTF16String& section, const UTF16String& key, const T& value, void* sender)
{
    if (!HV_REQUIRE_INITIALIZED("app::SettingsBaseImpl::SetValue"))
        return false;
    const UTF16String& type = Tag(value);
    const UTF16String text = ToText(value);
    // Taken before the write, as in SetValueAsString, because the old text is gone afterwards.
    const bool differs = DiffersFromCurrentValue(section, key, text);
    if (!Accepted(*this, mSerializer.SetValue(section, key, text, type), section, key))
        return false;
    // Only a stored change is logged: a refused write changed nothing.
    if (differs) {
        // A string's text is transformed before it is recorded for the usage log; other types are
        // recorded as the text that was stored.
        if constexpr (kIsStringType<T>)
            RecordChange(section, key, Obfuscate(section, key, text));
        else
            RecordChange(section, key, text);
        mChangedSinceRead = true;
    }
    // Listeners are told of each accepted write, even one that stored the same text again.
    NotifySectionChanged(section, sender);
    return true;
}

// The template bodies are visible only in this source, so each type other code uses must be
// instantiated here or its calls fail to link.
#define HV_SETTINGS_VALUE_TYPE(T)                                                                  \
    template bool SettingsBaseImpl::GetValue<T>(const UTF16String&, const UTF16String&, T&) const;   \
    template bool SettingsBaseImpl::SetValue<T>(const UTF16String&, const UTF16String&, const T&, void*);

// A type added to the list also needs a Tag overload, and its own ToText and FromText unless the
// generic ones can handle it.
HV_FOR_EACH_SETTINGS_VALUE_TYPE(HV_SETTINGS_VALUE_TYPE)

#undef HV_SETTINGS_VALUE_TYPE

} // namespace app
