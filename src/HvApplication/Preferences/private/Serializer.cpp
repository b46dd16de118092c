/*
 * Keeps settings as a tree of sections below root_ and moves them between memory and XML files.
 * ReadFile runs a parser that calls back into StartElement, Characters and EndElement, which build
 * sections at current_. Write walks the subtree of the first section and feeds it to an XML
 * writer. The remaining operations mostly find a section by a dotted path and work on it. lock_
 * guards the tree, shared for lookups and saves and exclusive for changes, while outcomeMutex_
 * guards the recorded results of the last read and write.
 */
#include "Preferences/Serializer.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Preferences/XMLLoader.h"
#include "Preferences/XMLReader.h"
#include "Preferences/XMLWriter.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/utility/NumberConversion.h"

namespace app {

namespace {

const zvcore::UTF16String kSectionElement = u"Section";
const zvcore::UTF16String kKeyValElement = u"KeyVal";
const zvcore::UTF16String kLabel = u"label";
const zvcore::UTF16String kVersion = u"version";
const zvcore::UTF16String kKey = u"Key";
const zvcore::UTF16String kType = u"Type";
const zvcore::UTF16String kUInt32Type = u"uint32";

const char kBadCode[] = "Serializer error -- bad code";

// Settings are a few levels deep. A file nested deeper than this is not one of ours; refusing it
// keeps reading fast and keeps every tree we hold writable (the library writes recursively).
constexpr int32_t kMaxElementNesting = XMLReader::kMaxElementNesting;

/// Thrown from the handlers to abandon a file nested too deeply; the parse then reports failure.
struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("it is nested deeper than a settings file may be") {}
};

static_assert(Serializer::kMaxPathDepth + 2 == kMaxElementNesting,
              "a path's entries sit inside the root element and the path's sections");

/// The number of non-empty components of a section path.
size_t PathDepth(std::u16string_view path)
{
    // Counts the starts of names, which agrees with WalkPath dropping empty components: "a..b."
    // gives 2.
    size_t depth = 0;
    bool inName = false;
    for (char16_t c : path) {
        if (c == u'.')
            inName = false;
        else if (!inName) {
            inName = true;
            ++depth;
        }
    }
    return depth;
}


/// The first '.' at or after `from`, or the path's size: four units at a time, as reads walk a path
/// on every call.
size_t NextDot(std::u16string_view path, size_t from)
{
    // Subtracting 1 from a unit of 0 sets its top bit, and ~x rules out units that had it set
    // before. A dot gives 0, then 0xFFFF; 'a' gives 0x61 ^ 0x2E = 0x4F, then 0x4E with the top bit
    // clear. A borrow can mark a wrong unit only above a real dot, so the test is right about the
    // chunk as a whole, and the loop below finds the exact place.
    constexpr uint64_t kDots = 0x002E002E002E002Eull, kOnes = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
    size_t i = from;
    for (; i + 4 <= path.size(); i += 4) {
        uint64_t chunk;
        std::memcpy(&chunk, path.data() + i, sizeof chunk);
        const uint64_t x = chunk ^ kDots; // a unit of 0 where there is a dot
        if ((x - kOnes) & ~x & kHigh)
            break;
    }
    for (; i < path.size(); ++i)
        if (path[i] == u'.')
            return i;
    return path.size();
}

/// The section the path names below `root` (empty components dropped), or null for an empty path
/// or, without `create`, a component naming no section. With `create` missing sections are
/// appended on the way. The path is walked in place: a lookup allocates nothing.
Section* WalkPath(Section& root, std::u16string_view path, bool create)
{
    if (path.empty())
        return nullptr;
    Section* node = &root;
    // In "a..b" the dots are found at 1, 2 and 4 (the size), giving "a", nothing and "b"; start is
    // then 5 and the loop ends. A path of dots alone gives root itself, which callers have to
    // reckon with.
    size_t start = 0;
    while (start <= path.size()) {
        const size_t dot = NextDot(path, start);
        if (dot > start) {
            const std::u16string_view part = path.substr(start, dot - start);
            Section* child = node->FindChild(part);
            if (!child && !create)
                return nullptr;
            node = child ? child : &node->AppendChild(zvcore::UTF16String(part));
        }
        start = dot + 1;
    }
    return node;
}

/// The attribute's value, or null when it is absent or empty.
const std::u16string_view* NonEmptyAttribute(SAXContentHandler::Attributes attributes, std::u16string_view name)
{
    const std::u16string_view* value = FindAttribute(attributes, name);
    return value && !value->empty() ? value : nullptr;
}

// The report's own line end goes: the trace line brings one.
std::string ReportLine(const zvcore::UTF16String& report)
{
    std::string text = zvcore::UTF16to8(report);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void TraceReport(const zvcore::debug::TraceChannel& channel, const zvcore::UTF16String& report)
{
    // Asked first, so that a disabled channel costs no conversion.
    if (channel.Enabled())
        channel(ReportLine(report));
}

} // namespace

Serializer::Serializer(uint32_t schemaVersion) : schemaVersion_(schemaVersion) {}

Serializer::~Serializer() = default;

bool Serializer::InitSerializerResources() { return XMLLoader::Load(); }

void Serializer::DestroySerializerResources() { XMLLoader::Unload(); }

// Depth -1 means outside any element, so the document's root element is at 0; skipDepth_ -1 means
// nothing is being ignored.
void Serializer::ResetReading()
{
    elementDepth_ = -1;
    skipDepth_ = -1;
    skippedElementMadeSection_ = false;
    currentKey_.clear();
    currentType_.clear();
    currentValue_.clear();
    current_ = &root_;
}

Section* Serializer::Resolve(const zvcore::UTF16String& path) { return WalkPath(root_, path, false); }

Section* Serializer::ResolveOrCreate(const zvcore::UTF16String& path) { return WalkPath(root_, path, true); }

bool Serializer::ReadFile(const zvcore::UTF16String& path, uint32_t& fileVersion)
{
    // Held through the whole parse, as the callbacks change the tree without locking.
    std::unique_lock guard(lock_);
    fileVersion = 0;
    {
        // A mutex of its own lets the failure getters answer while a long read holds lock_.
        std::lock_guard outcome(outcomeMutex_);
        readFailure_ = ReadFailure::None;
        readFailureText_.clear();
    }
    // Gives false every time, so a failure is recorded and returned in one statement.
    auto fail = [this](ReadFailure why, std::string text) {
        std::lock_guard outcome(outcomeMutex_);
        readFailure_ = why;
        readFailureText_ = std::move(text);
        return false;
    };
    if (path.empty())
        return fail(ReadFailure::FileMissing, "no file was given");

    // What this read adds goes after the sections already there; remember where it begins so a
    // failed read can take it out again.
    Section* lastBefore = nullptr;
    for (Section* child = root_.GetFirstChild_(); child; child = child->GetNextSibling_())
        lastBefore = child;
    auto dropWhatWasRead = [&] {
        // With two sections there before, everything from the third on goes; with none, the whole
        // tree is cleared.
        if (!lastBefore)
            root_.DestroyChildren();
        else if (Section* first = lastBefore->GetNextSibling_())
            root_.DestroyChildAndFollowing(*first);
    };

    // ResetReading leaves these alone, because firstFatalError_ is still needed after it runs
    // below.
    fatalErrorSeen_ = false;
    firstFatalError_.clear();
    // This object serves the parse as both content handler and error handler.
    XMLReader reader(*this, *this);
    const bool parsed = reader.Parse(path); // false also when TooDeep was thrown
    const bool wasFatal = fatalErrorSeen_;
    // Has to come before anything is dropped: a parse broken off midway leaves current_ pointing
    // into the new sections.
    ResetReading();
    // A truncated or malformed file is not the file: never let part of it pass for the whole.
    if (!parsed || wasFatal) {
        dropWhatWasRead();
        // A fatal error takes precedence over the reader's own reason, and its text already holds
        // the line.
        if (wasFatal)
            return fail(ReadFailure::Damaged, firstFatalError_);
        switch (reader.GetFailure()) {
        case XMLReader::Failure::FileMissing: return fail(ReadFailure::FileMissing, reader.GetFailureText());
        case XMLReader::Failure::FileUnreadable:
        case XMLReader::Failure::LibraryNotLoaded: return fail(ReadFailure::FileUnreadable, reader.GetFailureText());
        default: {
            // A refused parse (too deep, a document type, too much text) stopped at a line.
            const int64_t line = reader.GetLineNum();
            return fail(ReadFailure::Damaged,
                        (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + reader.GetFailureText());
        }
        }
    }

    Section* top = root_.GetFirstChild_();
    if (!top)
        return fail(ReadFailure::Damaged, "it holds no settings");
    zvcore::UTF16String versionText, type;
    if (!top->GetValue(kVersion, versionText, type)) {
        root_.DestroyChildAndFollowing(*top);
        return fail(ReadFailure::Damaged, "it has no schema version");
    }
    uint32_t version = 0;
    zvcore::utility::StringToNumber(versionText, version, 2);
    // Set before the comparison, so the caller learns the version of a refused file too.
    fileVersion = version;
    if (version == schemaVersion_)
        return true;
    root_.DestroyChildAndFollowing(*top);
    return fail(ReadFailure::OtherVersion, "it is of schema version " + std::to_string(version) + ", not " +
                                               std::to_string(schemaVersion_));
}

bool Serializer::WriteFile(const zvcore::UTF16String& path)
{
    // Shared is enough, since saving only reads the tree; lookups can go on meanwhile.
    std::shared_lock guard(lock_);
    std::string failure;
    const bool written = Write(path, failure);
    std::lock_guard outcome(outcomeMutex_);
    // Stored on success as well: the empty text then clears the reason of an earlier failure.
    writeFailureText_ = std::move(failure);
    return written;
}

bool Serializer::Write(const zvcore::UTF16String& path, std::string& failure) const
{
    // Stands as the reason for each early return below that sets no other.
    failure = "the settings could not be put into XML";
    const Section* top = root_.GetFirstChild_();
    if (path.empty() || !top) {
        failure = path.empty() ? "no file was given" : "there are no settings to write";
        return false;
    }

    XMLWriter writer(path);
    if (!writer.StartDocument(kSectionElement))
        return false;
    // The version written is schemaVersion_, whatever version entry the top section holds.
    if (!writer.AddAttributesToRootElement(
            {{kLabel, top->GetName()}, {kVersion, zvcore::AsciiToUTF16(std::to_string(schemaVersion_))}}))
        return false;

    // Only the top section's subtree is written: a document has one root element, so sections
    // beside the top section stay in memory only.
    int depth = 0; // relative to the top section
    int change = 0;
    // A sibling of the top section has depth 0, so the loop's depth > 0 stops the walk there. If
    // the top section has no children, the loop does not run at all.
    const Section* section = top->DepthWalkToNextSection(change);
    depth += change;
    while (section && depth > 0) {
        // The root element, `depth` levels of sections, then the entries: no deeper than a
        // file the reader accepts.
        const bool hasEntries = section->Begin() != section->End();
        // A section at depth 1 is the second element from the outside and its entries are the
        // third, hence 1 + 1 or 1 + 2. StartElement applies the same limit when reading.
        if (depth + (hasEntries ? 2 : 1) > kMaxElementNesting)
            return false;
        if (!writer.StartElement(kSectionElement, {{kLabel, section->GetName()}}))
            return false;
        for (auto it = section->Begin(); it != section->End(); ++it) {
            if (!writer.StartElement(kKeyValElement, {{kKey, it->first}, {kType, it->second.second}}) ||
                !writer.AddCharacters(it->second.first) || !writer.EndElement())
                return false;
        }
        const Section* next = section->DepthWalkToNextSection(change);
        // Closes 1 - change elements: none before a child, this section before a sibling, and for
        // -2 this section, its parent and its grandparent.
        for (int i = change; i < 1; ++i)
            if (!writer.EndElement())
                return false;
        depth += change;
        section = next;
    }
    if (!writer.EndDocument(false, false)) {
        failure = writer.GetFailureText();
        return false;
    }
    failure.clear();
    return true;
}

Serializer::ReadFailure Serializer::GetReadFailure() const
{
    std::lock_guard outcome(outcomeMutex_);
    return readFailure_;
}

std::string Serializer::GetReadFailureText() const
{
    // The text is copied out under the mutex, as the next read may replace it.
    std::lock_guard outcome(outcomeMutex_);
    return readFailureText_;
}

std::string Serializer::GetWriteFailureText() const
{
    std::lock_guard outcome(outcomeMutex_);
    return writeFailureText_;
}



// On entry type holds the type the caller expects; on a mismatch it receives the stored one. The
// value is handed over even then, while the other errors leave both as they were.
E_SerializerError Serializer::GetValue(const zvcore::UTF16String& path, const zvcore::UTF16String& key,
                                       zvcore::UTF16String& value, zvcore::UTF16String& type)
{
    std::shared_lock guard(lock_);
    if (path.empty())
        return kSerializerSectionNotFound;
    if (key.empty())
        return kSerializerEmptyKey;
    Section* section = Resolve(path);
    if (!section)
        return kSerializerSectionNotFound;
    const auto* entry = section->FindEntry(key);
    if (!entry)
        return kSerializerKeyNotFound;
    value = entry->first;
    if (entry->second == type)
        return kSerializerNoError;
    type = entry->second;
    return kSerializerTypeMismatch;
}

E_SerializerError Serializer::SetValue(const zvcore::UTF16String& path, const zvcore::UTF16String& key,
                                       const zvcore::UTF16String& value, const zvcore::UTF16String& type)
{
    std::unique_lock guard(lock_);
    if (path.empty())
        return kSerializerSectionNotFound;
    if (key.empty())
        return kSerializerEmptyKey;
    // A tree deeper than the writer can write would make every later save fail.
    if (PathDepth(path) > kMaxPathDepth)
        return kSerializerSectionNotCreated;
    // The depth was checked before this walk, so a path refused as too deep leaves no new sections
    // behind.
    Section* section = ResolveOrCreate(path);
    if (!section)
        return kSerializerSectionNotCreated;
    return section->SetValue(key, value, type) ? kSerializerNoError : kSerializerTypeMismatch;
}

// The path "." resolves to root_ and so lists the top-level sections, while an empty path is not
// found. The old names are cleared only once the section is found.
E_SerializerError Serializer::GetSections(const zvcore::UTF16String& path,
                                          std::vector<zvcore::UTF16String>& names)
{
    std::shared_lock guard(lock_);
    Section* section = Resolve(path);
    if (!section)
        return kSerializerSectionNotFound;
    names.clear();
    for (Section* child = section->GetFirstChild_(); child; child = child->GetNextSibling_())
        names.push_back(child->GetName());
    return kSerializerNoError;
}

E_SerializerError Serializer::GetKeyValueMap(const zvcore::UTF16String& path, KeyValueMap& entries)
{
    std::shared_lock guard(lock_);
    Section* section = Resolve(path);
    if (!section)
        return kSerializerSectionNotFound;
    // Cleared only now, so a failed call leaves the caller's map as it was.
    entries.clear();
    entries.insert(section->Begin(), section->End());
    return kSerializerNoError;
}

E_SerializerError Serializer::GetKeyCount(const zvcore::UTF16String& path, size_t& count)
{
    std::shared_lock guard(lock_);
    Section* section = Resolve(path);
    if (!section)
        return kSerializerSectionNotFound;
    count = section->GetKeyCount();
    return kSerializerNoError;
}

E_SerializerError Serializer::RemoveKey(const zvcore::UTF16String& path, const zvcore::UTF16String& key)
{
    std::unique_lock guard(lock_);
    if (path.empty())
        return kSerializerSectionNotFound;
    if (key.empty())
        return kSerializerEmptyKey;
    Section* section = Resolve(path);
    if (!section)
        return kSerializerSectionNotFound;
    // A key that is not there still counts as success, because Section::RemoveKey then does
    // nothing.
    section->RemoveKey(key);
    return kSerializerNoError;
}

E_SerializerError Serializer::RemoveAllContentsOfSection(const zvcore::UTF16String& path)
{
    std::unique_lock guard(lock_);
    Section* section = Resolve(path);
    // A path of dots alone resolves to root_, which is refused here; RemoveAllSections is the call
    // that clears the whole tree.
    if (!section || section == &root_)
        return kSerializerSectionNotFound;
    // The section itself keeps its name and its place in the parent.
    section->DestroyChildren();
    section->ClearEntries();
    return kSerializerNoError;
}

E_SerializerError Serializer::RemoveSectionAndChildrenAndNextSiblings(const zvcore::UTF16String& path)
{
    std::unique_lock guard(lock_);
    Section* section = Resolve(path);
    if (!section || section == &root_)
        return kSerializerSectionNotFound;
    // The parent does the removal, since it keeps the child count, the last-child link and the
    // index that have to change with it.
    section->GetParent()->DestroyChildAndFollowing(*section);
    return kSerializerNoError;
}

void Serializer::RemoveAllSections()
{
    std::unique_lock guard(lock_);
    root_.DestroyChildren();
    // Keeps current_ from pointing at a section just destroyed.
    current_ = &root_;
}

void Serializer::ImportRootSection(const Serializer& other)
{
    if (&other == this)
        return;
    // Like every other change of the tree, the copy holds this tree's lock, and the source's for
    // reading; taken together so two imports in opposite directions cannot deadlock.
    std::unique_lock mine(lock_, std::defer_lock);
    std::shared_lock theirs(other.lock_, std::defer_lock);
    std::lock(mine, theirs);
    // Only the tree is taken over; schemaVersion_ and the recorded outcomes stay this object's
    // own.
    root_.MakeSameAs(other.root_);
}

void Serializer::StartDocument() { ResetReading(); }

void Serializer::EndDocument() {}

void Serializer::StartElement(std::u16string_view, std::u16string_view localName, std::u16string_view,
                              Attributes attributes)
{
    currentValue_.clear();
    if (!current_)
        throw std::runtime_error(kBadCode);
    // Ignored elements are counted too, so that EndElement can tell where the ignored part ends.
    // The limit is tested before the skip, so it holds for ignored content as well.
    ++elementDepth_;
    if (elementDepth_ >= kMaxElementNesting)
        throw TooDeep();
    if (skipDepth_ != -1)
        return; // inside ignored content

    // Ignores this element and everything inside it until EndElement closes it. With madeSection,
    // current_ has already moved down and must climb back then. currentKey_ is empty whenever this
    // is called, so no text or entry is taken meanwhile.
    auto skip = [this](bool madeSection = false) {
        skipDepth_ = elementDepth_;
        skippedElementMadeSection_ = madeSection;
    };

    if (localName == kSectionElement) {
        // An entry whose element holds a nested section is given up: with its key gone, its end
        // stores nothing.
        currentKey_.clear();
        currentType_.clear();
        const std::u16string_view* label = NonEmptyAttribute(attributes, kLabel);
        // Without a label no section is made and current_ stays, so the content has to be ignored
        // or it would land in the enclosing section.
        if (!label) {
            skip();
            return;
        }
        Section& section = current_->AppendChild(zvcore::UTF16String(*label));
        current_ = &section;
        if (&section == root_.GetFirstChild_()) {
            // The top section: its content counts only when it carries this schema version.
            const std::u16string_view* version = NonEmptyAttribute(attributes, kVersion);
            if (!version) {
                skip(true);
                return;
            }
            // Stored even if the number turns out wrong: ReadFile reads this entry to tell a
            // missing version from another one and to report which it is.
            section.SetValue(kVersion, zvcore::UTF16String(*version), kUInt32Type);
            uint32_t number = 0;
            zvcore::utility::StringToNumber(*version, number, 2);
            if (number != schemaVersion_)
                skip(true);
        }
    } else if (localName == kKeyValElement) {
        // Both attributes are required. The value arrives later through Characters and is stored
        // when the element ends.
        const std::u16string_view* key = NonEmptyAttribute(attributes, kKey);
        const std::u16string_view* type = key ? NonEmptyAttribute(attributes, kType) : nullptr;
        if (!key || !type) {
            currentKey_.clear();
            currentType_.clear();
            skip();
            return;
        }
        currentKey_ = *key;
        currentType_ = *type;
    } else {
        currentKey_.clear();
        currentType_.clear();
        skip();
    }
}

void Serializer::EndElement(std::u16string_view, std::u16string_view localName, std::u16string_view)
{
    if (!current_)
        throw std::runtime_error(kBadCode);
    if (localName == kSectionElement) {
        // Worked out before elementDepth_ is lowered. A section inside ignored content was never
        // appended, so current_ must not climb for it.
        const bool madeSection =
            skipDepth_ == -1 || (skipDepth_ == elementDepth_ && skippedElementMadeSection_);
        if (madeSection) {
            // Its entries are all in: index their keys once rather than at every entry.
            current_->IndexEntries();
            Section* parent = current_->GetParent();
            current_ = parent ? parent : &root_;
        }
    }
    // An entry without text is stored with an empty value. If a key comes twice in a section, the
    // later value wins when the types agree, and the first stays when they differ.
    if (!currentKey_.empty())
        current_->SetValueUnindexed(currentKey_, currentValue_, currentType_);
    currentKey_.clear();
    currentType_.clear();
    currentValue_.clear();
    --elementDepth_;
    // With skipDepth_ at 2, the end of a nested element at 3 brings the depth to 2 and the skip
    // goes on; the end of the ignored element brings it to 1 and ends the skip.
    if (skipDepth_ > elementDepth_) {
        skipDepth_ = -1;
        skippedElementMadeSection_ = false;
    }
}

void Serializer::Characters(std::u16string_view text)
{
    if (!current_)
        throw std::runtime_error(kBadCode);
    // A SAX parser may deliver one text in several pieces, hence the append. Between entries there
    // is no key, so white space there is dropped.
    if (!currentKey_.empty() && !currentType_.empty())
        currentValue_ += text;
}

void Serializer::ProcessingInstruction(std::u16string_view, std::u16string_view) {}

// Traces the report and nothing more; it is FatalError that marks the read as failed.
void Serializer::Error(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                       const zvcore::UTF16String& systemId, const zvcore::UTF16String& message)
{
    static const zvcore::debug::TraceChannel trace("app::Serializer", 1);
    TraceReport(trace, ComposeReport(ReportKind::Error, line, column, publicId, systemId, message));
}

void Serializer::FatalError(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                            const zvcore::UTF16String& systemId, const zvcore::UTF16String& message)
{
    static const zvcore::debug::TraceChannel trace("app::Serializer", 1);
    const zvcore::UTF16String report = ComposeReport(ReportKind::FatalError, line, column, publicId, systemId, message);
    // Later fatal errors are traced but do not replace the first, which ReadFile hands on as the
    // reason.
    if (!fatalErrorSeen_)
        firstFatalError_ = ReportLine(report);
    fatalErrorSeen_ = true;
    TraceReport(trace, report);
}

// Like Error, this has no effect on the outcome of the read.
void Serializer::Warning(uint64_t line, uint64_t column, const zvcore::UTF16String& publicId,
                         const zvcore::UTF16String& systemId, const zvcore::UTF16String& message)
{
    static const zvcore::debug::TraceChannel trace("app::Serializer", 5);
    TraceReport(trace, ComposeReport(ReportKind::Warning, line, column, publicId, systemId, message));
}

} // namespace app
