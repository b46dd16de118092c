/*
 * Writes the records of a CD layout as an XML file and reads them back. Writing is an asynchronous
 * operation that stops at the first step that fails and replaces the target only after a complete
 * write. Reading first looks for the same bytes among a few earlier reads, and otherwise runs a
 * SAX parse in which a stack of states tells the handlers which record an element belongs to. A
 * failed read leaves a line and a reason for the user. The kept reads and the state of the running
 * parse live in one object, so it serves one read at a time.
 */
#include "CD/CDLayoutSerializer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "CD/CDLayoutInfo.h"
#include "Document/Document.h"
#include "Localization/LocString.h"
#include "Preferences/SAXContentHandler.h"
#include "Preferences/SAXErrorHandler.h"
#include "Preferences/XMLReader.h"
#include "Preferences/XMLWriter.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "hbe/AppConstants.h"
#include "hbe/AsyncOperationError.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/PathUtils.h"
#include "hbe/utility/SafeSaveHelper.h"
#include "hvcore/utility/MediaHandlerNames.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/RegularFileReader.h"
#include "zvcore/utility/NumberConversion.h"

namespace app {

namespace {

using zvcore::UTF16String;
using cdlayout::CDLayoutInfo;
using cdlayout::CDTrackInfo;
using cdlayout::WaveFileInfo;

// The reader takes version 1, or a version that is missing or empty, and refuses others, so a new
// number here needs a change in Impl::StartElement as well.
constexpr const char16_t* kVersion = u"1";

UTF16String Decimal(long long value) { return zvcore::AsciiToUTF16(std::to_string(value)); }

/// The eight text fields of a record in the order the file writes them (after `mcn`), by element.
template <typename Record>
const std::array<std::pair<const char16_t*, UTF16String Record::*>, 8>& TextFields()
{
    // Pointers to members let the writer, the reader and CopyLayout share one table per record
    // type: for a track, "isrc" leads to CDTrackInfo::isrc. A field added here is written, read
    // and copied without further code. `mcn` and `genreCode` are not in the table and are handled
    // by name in each place.
    static const std::array<std::pair<const char16_t*, UTF16String Record::*>, 8> fields = {{
        {u"title", &Record::title},
        {u"isrc", &Record::isrc},
        {u"artist", &Record::artist},
        {u"songwriter", &Record::songwriter},
        {u"composer", &Record::composer},
        {u"arranger", &Record::arranger},
        {u"message", &Record::message},
        {u"genre", &Record::genre},
    }};
    return fields;
}

// Process lets this exception through as it is, so `why` reaches the caller unwrapped.
[[noreturn]] void Throw(const UTF16String& why) { throw hbe::AsyncOperationException(hbe::AsyncOperationError(-1, why)); }

/// Thrown from the reader's handlers to end a parse whose reason is already kept.
struct ReadRefused : std::runtime_error {
    ReadRefused() : std::runtime_error("the layout was refused") {}
};

/// The first time of a track beyond the farthest time a file may give, said for the user ("the
/// track 2 starts at N samples, beyond ..."); empty when every time is within it. Within it, no sum
/// of a track's times overflows.
UTF16String TimeBeyondBound(const CDTrackInfo& track, size_t number)
{
    constexpr int64_t bound = session::kFarthestFileTime;
    int64_t end = 0;
    // sourceOutPoint holds a length, not a position, so the end is the sum of the two: start 100
    // and length 200 end at 300. A sum that overflows counts as INT64_MAX, so it is reported and
    // not wrapped round to a small number.
    const std::pair<int64_t, const char*> times[] = {
        {track.sourceInPoint, "$$$/app/CDLayoutSerializer/TrackStartBeyond=the track @0 starts at @1 samples"},
        {track.sourceOutPoint, "$$$/app/CDLayoutSerializer/TrackLengthBeyond=the track @0 has a length of @1 samples"},
        {__builtin_add_overflow(track.sourceInPoint, track.sourceOutPoint, &end) ? INT64_MAX : end,
         "$$$/app/CDLayoutSerializer/TrackEndBeyond=the track @0 ends at @1 samples"},
        {track.pause, "$$$/app/CDLayoutSerializer/TrackPauseBeyond=the track @0 has a pause of @1 samples"},
    };
    // The first time out of bounds is the one reported, in the order start, length, end, pause.
    for (const auto& [value, key] : times)
        if (!zvcore::utility::IsWithinFileTime(value))
            return zvcore::utility::ReplaceInString(GetLocString(key), Decimal(static_cast<long long>(number)), Decimal(value)) +
                   zvcore::utility::ReplaceInString(
                       GetLocString("$$$/app/CDLayoutSerializer/BeyondBound=, beyond the @0 samples a layout can hold"),
                       Decimal(bound));
    return {};
}

} // namespace

// ---- writing

ExportCDLayoutOperation::ExportCDLayoutOperation(const UTF16String& progressDescription,
                                                 const UTF16String& generalDescription, const UTF16String& path,
                                                 boost::intrusive_ptr<CDLayoutInfo> info)
    : hbe::AsyncOperation(progressDescription, generalDescription), path_(path), info_(std::move(info))
{
}

ExportCDLayoutOperation::~ExportCDLayoutOperation() = default;

void ExportCDLayoutOperation::SetCDLayoutInfo(boost::intrusive_ptr<CDLayoutInfo> info) { info_ = std::move(info); }

bool ExportCDLayoutOperation::WriteCDTextElement(XMLWriter& writer, const UTF16String& name, const UTF16String& value)
{
    // An empty value counts as written: the element is left out, and on reading the field is
    // simply not set.
    if (value.empty())
        return true;
    return writer.StartElement(name, {}) && writer.AddCharacters(value) && writer.EndElement();
}

// Writes the text of one track or, when `track` is null, of the disc from info_. Only the disc has
// an `mcn`. A false result means the writer failed; elements opened so far stay open, and the
// caller must stop writing.
bool ExportCDLayoutOperation::WriteCDText(XMLWriter& writer, const boost::intrusive_ptr<CDTrackInfo>& track)
{
    if (!writer.StartElement(u"cdText", {}))
        return false;
    uint16_t code = 0;
    if (track) {
        for (const auto& [name, field] : TextFields<CDTrackInfo>())
            if (!WriteCDTextElement(writer, name, (*track).*field))
                return false;
        code = track->genreCode;
    } else {
        if (!WriteCDTextElement(writer, u"mcn", info_->mcn))
            return false;
        for (const auto& [name, field] : TextFields<CDLayoutInfo>())
            if (!WriteCDTextElement(writer, name, (*info_).*field))
                return false;
        code = info_->genreCode;
    }
    // A code of 0 gets no element.
    if (code != 0 && !WriteCDTextElement(writer, u"genreCode", Decimal(code)))
        return false;
    return writer.EndElement();
}

bool ExportCDLayoutOperation::WriteTrack(XMLWriter& writer, const boost::intrusive_ptr<CDTrackInfo>& track)
{
    XMLWriter::AttributeMap attributes = {
        {u"fileID", Decimal(track->fileID)},
        {u"index", Decimal(track->index)},
        {u"pause", Decimal(track->pause)},
        {u"sourceInPoint", Decimal(track->sourceInPoint)},
        {u"sourceOutPoint", Decimal(track->sourceOutPoint)},
    };
    // Set for a track without a source marker. The reader does not look at it: a missing
    // sourceMarker element tells it the same.
    if (track->sourceMarker.empty())
        attributes[u"selection"] = u"EntireFile";
    if (!writer.StartElement(u"cdTrack", attributes))
        return false;
    // The element carries the attributes of its track once more; the reader takes only its text.
    if (!track->sourceMarker.empty() &&
        !(writer.StartElement(u"sourceMarker", attributes) && writer.AddCharacters(track->sourceMarker) &&
          writer.EndElement()))
        return false;
    return WriteCDText(writer, track) && writer.EndElement();
}

// Writes one source file as an element without content. The record's duration and uniqueDocID do
// not go into the file.
bool ExportCDLayoutOperation::WriteFile(XMLWriter& writer, const boost::intrusive_ptr<WaveFileInfo>& file,
                                        const UTF16String& layoutPath)
{
    XMLWriter::AttributeMap attributes = {{u"absolutePath", file->absolutePath}, {u"id", Decimal(file->id)}};
    // The relative path is reckoned from the layout's final path, not from the file being written
    // meanwhile, so that it holds once the layout is in place. It starts from relativeTarget when
    // that is set, else from absolutePath.
    if (!file->absolutePath.empty()) {
        const UTF16String relative = zvcore::filesupport::MakeNormalizedRelativePath(
            zvcore::filesupport::File(file->relativeTarget.empty() ? file->absolutePath : file->relativeTarget),
            zvcore::filesupport::File(layoutPath));
        if (!relative.empty())
            attributes[u"relativePath"] = relative;
    }
    UTF16String handler;
    // A default Guid leaves the name empty. The attribute is written all the same, and the reader
    // passes over an empty one.
    if (file->mediaHandler != zvcore::utility::Guid())
        hvcore::utility::TranslateToHumanReadableMediaHandler(file->mediaHandler.AsString(), handler);
    attributes[u"mediaHandler"] = handler;
    return writer.StartElement(u"file", attributes) && writer.EndElement();
}

// Writes the whole layout into the helper's file and commits it at the very end. Failures leave as
// exceptions with a text for the user; a cancelled save returns quietly with the target untouched.
void ExportCDLayoutOperation::Process()
{
    if (!info_)
        Throw(u"There is no CD layout to save.");
    const zvcore::filesupport::File target(path_);
    // Tested before anything is written, so the user gets this reason and not a general write
    // error.
    if (!hbe::pathutils::IsDirectoryWritable(target.Parent()))
        Throw(GetLocString("$$$/HvApp/ExportCDLayoutOperation/DirectoryWritableError=The target directory is not writable."));
    try {
        hbe::utility::SafeSaveHelper save(target);
        // The writer works on the helper's file, not on the target; AllDone below is what puts it
        // in the target's place.
        XMLWriter writer(save.GetWriteFile().FullPath());
        // Each step only after the one before it succeeded.
        bool ok = writer.StartDocument(u"hvcd") && writer.AddAttributesToRootElement({{u"version", kVersion}}) &&
                  writer.StartElement(u"cdlayout", {{u"appVersion", hbe::AppConstants::GetVersionBuild(0)}});
        if (ok && !info_->name.empty())
            ok = writer.StartElement(u"name", {}) && writer.AddCharacters(info_->name) && writer.EndElement();
        // `disc` stays open here, because the reader looks for `tracks` inside it.
        ok = ok && writer.StartElement(u"disc", {}) && WriteCDText(writer, nullptr);
        if (ok && !info_->tracks.empty()) {
            ok = writer.StartElement(u"tracks", {});
            for (size_t i = 0; ok && i < info_->tracks.size(); ++i)
                ok = WriteTrack(writer, info_->tracks[i]);
            ok = ok && writer.EndElement();
        }
        // Closes `disc` and then `cdlayout`. What follows is back under the root, where the reader
        // expects `files`.
        ok = ok && writer.EndElement() && writer.EndElement();
        if (ok && !info_->files.empty()) {
            ok = writer.StartElement(u"files", {});
            for (size_t i = 0; ok && i < info_->files.size(); ++i)
                ok = WriteFile(writer, info_->files[i], path_);
            ok = ok && writer.EndElement();
        }
        ok = ok && writer.EndDocument(true, true);
        // Only a complete file takes the layout's place; otherwise the old one stays whole.
        if (!ok) {
            // Throwing here leaves the block without AllDone, just as the return on a cancel does.
            const std::string why = writer.GetFailureText();
            Throw(u"The CD layout could not be written" +
                  (why.empty() ? UTF16String(u".") : u": " + zvcore::UTF8to16(why)));
        }
        // The only place where a cancel is noticed: after the full write, before the target is
        // replaced. Progress then does not reach 100.
        if (IsCancelRequested())
            return;
        save.AllDone(true);
    } catch (const zvcore::filesupport::file_exception& e) {
        Throw(zvcore::UTF8to16(e.what()));
    } catch (const std::runtime_error& e) {
        // An exception from Throw already has its final text. The bare rethrow keeps its type and
        // saves it from being wrapped in a second message.
        if (dynamic_cast<const hbe::AsyncOperationException*>(&e))
            throw;
        Throw(u"The CD layout could not be written: " + zvcore::UTF8to16(e.what()));
    }
    SetProgress(100.0f);
}

// ---- reading

class CDLayoutSerializer::Impl : private SAXContentHandler, private SAXErrorHandler {
public:
    // Fills records that belong to the caller. A parse appends tracks and files to the lists in
    // `info`, so it should come in empty; after a failure it may hold what was read up to then.
    // When an earlier read fits, its records are copied over instead.
    int Import(const UTF16String& path, boost::intrusive_ptr<CDLayoutInfo> info, hbe::ExtendedErrorInfo& error)
    {
        if (!info)
            return -1;
        boost::intrusive_ptr<const CDLayoutInfo> earlier;
        const int result = Read(path, info, earlier, false, error);
        if (earlier)
            CopyLayout(*earlier, *info);
        return result;
    }

    int ImportShared(const UTF16String& path, boost::intrusive_ptr<const CDLayoutInfo>& info,
                     hbe::ExtendedErrorInfo& error, ReadFailure* failure)
    {
        // Stays null unless the read succeeds, so a half-filled layout never reaches the caller.
        // `failure` is written only when the result is not 0.
        info.reset();
        boost::intrusive_ptr<CDLayoutInfo> fresh(new CDLayoutInfo);
        boost::intrusive_ptr<const CDLayoutInfo> earlier;
        const int result = Read(path, fresh, earlier, true, error);
        if (result == 0)
            info = earlier ? earlier : boost::intrusive_ptr<const CDLayoutInfo>(fresh);
        else if (failure)
            *failure = failure_;
        return result;
    }

private:
    /// Reads the file into `into`, or finds in `earlier` the records of an earlier read of the very
    /// same bytes (`into` then untouched). A clean parse is kept: as `into` itself when `share`,
    /// else as a copy.
    int Read(const UTF16String& path, const boost::intrusive_ptr<CDLayoutInfo>& into,
             boost::intrusive_ptr<const CDLayoutInfo>& earlier, bool share, hbe::ExtendedErrorInfo& error)
    {
        // The file is read once, here: its bytes find an earlier read of the very same bytes, or
        // are parsed. A file that cannot be read here, or is larger than a layout is, goes to the
        // reader by its path, which says why it cannot be read.
        std::string bytes;
        const bool read = ReadSmallFile(path, bytes);
        // A hit leaves `error` as it is: only reads without warnings are kept, so there is nothing
        // to repeat.
        if (read)
            if ((earlier = FindRead(bytes)))
                return 0;
        layout_ = into;
        error_ = &error;
        failure_ = {};
        // The caller's `error` may already hold warnings, so it is the difference that tells
        // whether this read added one.
        const size_t warnings = error.GetWarningCount();
        XMLReader reader(*this, *this);
        reader_ = &reader;
        const bool parsed = read ? reader.ParseBytes(bytes, path) : reader.Parse(path);
        // The reader is a local object; the pointer must not outlive it.
        reader_ = nullptr;
        layout_.reset();
        // Well-formed XML is not enough: without a cdlayout element under the root the read fails
        // as well.
        const int result = parsed && layoutSeen_ ? 0 : -1;
        if (result != 0)
            ExplainFailure(reader, parsed);
        // Only a clean read is kept: one with warnings gives them again on every read.
        if (result == 0 && read && error.GetWarningCount() == warnings)
            KeepRead(std::move(bytes), *into, share);
        return result;
    }

    // The element the parse is inside of. Only elements that group others get a state; leaves such
    // as `title`, `sourceMarker` and `file` do not, and neither do unknown ones, which leave the
    // state as it was.
    enum State : int32_t { kStart, kRoot, kLayout, kDisc, kDiscText, kTracks, kTrack, kTrackText, kFiles };

    // ---- why a read failed, for the user: the line at fault and what was wrong there

    uint64_t CurrentLine() const
    {
        // 0 stands for a line that is not known.
        const int64_t line = reader_ ? reader_->GetLineNum() : -1;
        return line > 0 ? uint64_t(line) : 0;
    }

    // Finds the reason for a failed read, the nearest cause first: one already kept by a handler,
    // then a parse that did not finish, then a finished parse whose content is no layout.
    void ExplainFailure(const XMLReader& reader, bool parsed)
    {
        if (!failure_.what.empty())
            return; // the parser's own error, with its line
        if (!parsed) {
            const XMLReader::Failure why = reader.GetFailure();
            if (why == XMLReader::Failure::FileMissing) {
                failure_.what = GetLocString("$$$/app/CDLayoutSerializer/NoFile=there is no file there");
                return;
            }
            failure_.what = zvcore::UTF8to16(reader.GetFailureText());
            // A parse refused on the way (too deep, a document type, too much text) was at a line.
            if (why == XMLReader::Failure::Refused || why == XMLReader::Failure::Aborted)
                failure_.line = uint64_t(std::max<int64_t>(reader.GetLineNum(), 0));
            return;
        }
        // A root line of 0 means that no hvcd element was met, so the reason points at the first
        // element that was.
        if (!rootLine_) {
            failure_.line = firstLine_;
            failure_.what = GetLocString("$$$/app/CDLayoutSerializer/NoRoot=it holds no hvcd element");
        } else if (versionRefused_) {
            failure_.line = rootLine_;
            failure_.what = zvcore::utility::ReplaceInString(
                GetLocString("$$$/app/CDLayoutSerializer/OtherVersion=it is of version \"@0\"; only version 1 is read"),
                version_);
        } else {
            failure_.line = rootLine_;
            failure_.what = GetLocString("$$$/app/CDLayoutSerializer/NoLayout=its hvcd element holds no cdlayout");
        }
    }

    // The same object serves one import after another, and a parse ended by an exception leaves
    // its states and depth as they were, so the start of each parse clears them. The depth starts
    // at -1, which gives the root depth 0.
    void StartDocument() override
    {
        layoutSeen_ = false;
        rootLine_ = firstLine_ = 0;
        versionRefused_ = false;
        version_.clear();
        states_ = {kStart};
        depth_ = -1;
        skipDepth_ = -1;
        text_.clear();
        track_.reset();
        file_.reset();
    }
    void EndDocument() override {}
    void ProcessingInstruction(std::u16string_view, std::u16string_view) override {}
    // A parser may deliver one text in several pieces, so they are joined here and used at the end
    // tag.
    void Characters(std::u16string_view text) override { text_.append(text); }

    // Moves to the state of the new element and creates the record it opens. Attributes are read
    // here; texts are taken in HandleEnd, when they are complete.
    void StartElement(std::u16string_view, std::u16string_view name, std::u16string_view, Attributes attributes) override
    {
        // Counted also while skipping, because EndElement lowers it for each element and the two
        // must balance.
        ++depth_;
        if (!firstLine_)
            firstLine_ = std::max<uint64_t>(CurrentLine(), 1);
        if (skipDepth_ != -1)
            return;
        // text_ holds what came since the last start tag: the line break after one </title> is
        // gone before the next element's text begins.
        text_.clear();
        switch (states_.back()) {
        case kStart:
            if (name == u"hvcd") {
                rootLine_ = std::max<uint64_t>(CurrentLine(), 1);
                // A missing or empty version is read as version 1.
                if (const auto* version = FindAttribute(attributes, u"version"); version && !version->empty()) {
                    long long value = 0;
                    zvcore::utility::StringToNumber(*version, value, 2);
                    if (value != 1) {
                        skipDepth_ = depth_; // another version: nothing of it is read
                        versionRefused_ = true;
                        // A few characters say it; never half of a pair.
                        version_ = UTF16String(version->substr(0, 32));
                        if (!version_.empty() && version_.back() >= 0xD800 && version_.back() < 0xDC00)
                            version_.pop_back();
                    }
                }
                // Pushed for a refused version too, so that the end tag of the root finds its
                // state.
                states_.push_back(kRoot);
            }
            break;
        case kRoot:
            if (name == u"cdlayout") {
                states_.push_back(kLayout);
                // Read reports a failure if this is never set.
                layoutSeen_ = true;
            } else if (name == u"files") {
                states_.push_back(kFiles);
            }
            break;
        case kLayout:
            if (name == u"disc")
                states_.push_back(kDisc);
            break;
        case kDisc:
            if (name == u"cdText")
                states_.push_back(kDiscText);
            else if (name == u"tracks")
                states_.push_back(kTracks);
            break;
        case kTracks:
            if (name == u"cdTrack") {
                states_.push_back(kTrack);
                track_ = new CDTrackInfo;
                Read(attributes, u"index", track_->index);
                Read(attributes, u"fileID", track_->fileID);
                Read(attributes, u"pause", track_->pause);
                Read(attributes, u"sourceInPoint", track_->sourceInPoint);
                Read(attributes, u"sourceOutPoint", track_->sourceOutPoint);
                // A track joins the layout at its end tag, so the one being read has the number of
                // finished tracks plus one: with one finished, the message names track 2.
                if (UTF16String beyond = TimeBeyondBound(*track_, layout_->tracks.size() + 1); !beyond.empty()) {
                    // Kept before the throw: ExplainFailure leaves a reason that is already there
                    // alone, and so the user sees the track at fault and its line.
                    failure_ = {std::max<uint64_t>(CurrentLine(), 1), std::move(beyond)};
                    if (error_)
                        error_->SetErrorText(failure_.what);
                    throw ReadRefused();
                }
            }
            break;
        // `sourceMarker` needs no state of its own; HandleEnd takes its text while still in
        // kTrack.
        case kTrack:
            if (name == u"cdText")
                states_.push_back(kTrackText);
            break;
        case kFiles:
            if (name == u"file") {
                // A new record for each element; it joins the layout at the end tag. The paths are
                // kept as they stand in the file and are not resolved here.
                file_ = new WaveFileInfo;
                if (const auto* v = FindAttribute(attributes, u"absolutePath"); v && !v->empty())
                    file_->absolutePath = UTF16String(*v);
                if (const auto* v = FindAttribute(attributes, u"relativePath"); v && !v->empty())
                    file_->relativePath = UTF16String(*v);
                Read(attributes, u"id", file_->id);
                UTF16String handler;
                const auto* v = FindAttribute(attributes, u"mediaHandler");
                // A name that cannot be translated leaves the record's mediaHandler as it was
                // created.
                if (v && !v->empty() && hvcore::utility::TranslateFromHumanReadableMediaHandler(UTF16String(*v), handler))
                    zvcore::utility::Guid::StringToGUID(handler, file_->mediaHandler);
            }
            break;
        // In kDiscText and kTrackText nothing is done at a start tag, since those elements carry
        // only text.
        default:
            break;
        }
    }

    void EndElement(std::u16string_view, std::u16string_view name, std::u16string_view) override
    {
        HandleEnd(name); // also while skipping: only the end of the root is known there
        --depth_;
        // With a refused root skipDepth_ is 0. The end of a child takes the depth from 1 to 0 and
        // skipping goes on; the end of the root takes it to -1 and skipping ends.
        if (skipDepth_ > depth_)
            skipDepth_ = -1;
    }

    // Stores the text of a finished element, or adds a finished record to the layout, according to
    // the state. A state is left only at the end tag of its own element, so unknown elements
    // inside it pass without effect.
    void HandleEnd(std::u16string_view name)
    {
        switch (states_.back()) {
        case kRoot:
            if (name == u"hvcd")
                Pop();
            break;
        case kLayout:
            if (name == u"cdlayout")
                Pop();
            else if (name == u"name")
                layout_->name = text_;
            break;
        case kDisc:
            if (name == u"disc")
                Pop();
            break;
        case kDiscText:
            if (name == u"cdText")
                Pop();
            else if (name == u"mcn")
                layout_->mcn = text_;
            else if (name == u"genreCode")
                layout_->genreCode = GenreCode();
            else
                SetText(*layout_, name);
            break;
        case kTracks:
            if (name == u"tracks")
                Pop();
            break;
        case kTrack:
            if (name == u"cdTrack") {
                // Added only now, when its marker and texts are complete.
                layout_->tracks.push_back(track_);
                Pop();
            } else if (name == u"sourceMarker") {
                track_->sourceMarker = text_;
            }
            break;
        case kTrackText:
            if (name == u"cdText")
                Pop();
            else if (name == u"genreCode")
                track_->genreCode = GenreCode();
            else
                SetText(*track_, name); // a track has no mcn
            break;
        case kFiles:
            if (name == u"files")
                Pop();
            else if (name == u"file" && file_)
                layout_->files.push_back(file_);
            break;
        default:
            break;
        }
    }

    template <typename Record>
    void SetText(Record& record, std::u16string_view name)
    {
        // A name that is not in the table is dropped. An element that comes twice leaves its last
        // text.
        for (const auto& [element, field] : TextFields<Record>())
            if (name == element)
                record.*field = text_;
    }

    uint16_t GenreCode() const
    {
        unsigned long long code = 0;
        zvcore::utility::StringToNumber(text_, code, 1);
        // Limited to 32 bits first, then cut to the lower 16: 65537 gives 1, and a number beyond
        // 32 bits gives 65535. Text that sets no number gives 0.
        return uint16_t(uint32_t(std::min<unsigned long long>(code, 0xFFFFFFFFull)) & 0xFFFFu);
    }

    template <typename T>
    static void Read(Attributes attributes, std::u16string_view name, T& field)
    {
        const auto* value = FindAttribute(attributes, name);
        // An attribute that is absent, empty or no number leaves the field at the value its record
        // was created with.
        if (!value || value->empty())
            return;
        if constexpr (std::is_signed_v<T>) {
            long long v = 0;
            if (zvcore::utility::StringToNumber(*value, v, 1))
                field = T(v);
        } else {
            unsigned long long v = 0;
            // Limited to the largest value of the field and not wrapped: 5000000000 for an
            // unsigned 32-bit field becomes 4294967295.
            if (zvcore::utility::StringToNumber(*value, v, 1))
                field = T(std::min<unsigned long long>(v, std::numeric_limits<T>::max()));
        }
    }

    void Pop()
    {
        // The bottom entry, kStart, stays, so states_.back() is valid even when an end tag is
        // unexpected.
        if (states_.size() > 1)
            states_.pop_back();
    }

    // Common end of the three handlers below. A warning is noted and the parse goes on; an error
    // is noted and ends the parse by an exception. The caller's `error` gets the composed text,
    // while failure_ keeps the bare message and its line.
    void Report(ReportKind kind, uint64_t line, uint64_t column, const UTF16String& publicId,
                const UTF16String& systemId, const UTF16String& message)
    {
        if (!error_)
            return;
        const UTF16String text = ComposeReport(kind, line, column, publicId, systemId, message);
        if (kind == ReportKind::Warning) {
            error_->AddWarning(text, false);
            return;
        }
        error_->SetErrorText(text);
        // The first reason stands; a later report does not replace it.
        if (failure_.what.empty())
            failure_ = {line, message};
        throw std::runtime_error("parsing error.");
    }
    void Error(uint64_t line, uint64_t column, const UTF16String& publicId, const UTF16String& systemId,
               const UTF16String& message) override
    {
        Report(ReportKind::Error, line, column, publicId, systemId, message);
    }
    void FatalError(uint64_t line, uint64_t column, const UTF16String& publicId, const UTF16String& systemId,
                    const UTF16String& message) override
    {
        Report(ReportKind::FatalError, line, column, publicId, systemId, message);
    }
    void Warning(uint64_t line, uint64_t column, const UTF16String& publicId, const UTF16String& systemId,
                 const UTF16String& message) override
    {
        Report(ReportKind::Warning, line, column, publicId, systemId, message);
    }

    // ---- earlier reads
    // Opening a layout again (closed and reopened, or reverted) reads the same bytes: their parse
    // is kept, keyed by the bytes themselves, so a file changed in any way (whatever its size,
    // time or name) is parsed afresh. Each read hands out its own copy of the records.

    /// A layout of 99 tracks is some 15 KB; larger files are read by path and never kept.
    static constexpr size_t kMaxKeptBytes = size_t(1) << 20;
    // One more clean read pushes out the one used longest ago.
    static constexpr size_t kMaxKeptReads = 4;

    static bool ReadSmallFile(const UTF16String& path, std::string& bytes)
    {
        zvcore::filesupport::RegularFileReader input(zvcore::filesupport::File(path).NativePath());
        // The size is tested before reading, so a huge file is not loaded; the limit goes to
        // ReadAll as well, for a file that grows in between.
        return input.IsOpen() && input.Size() <= kMaxKeptBytes && input.ReadAll(bytes, kMaxKeptBytes);
    }

    boost::intrusive_ptr<const CDLayoutInfo> FindRead(const std::string& bytes)
    {
        // Whole contents are compared, not a checksum, so two different files cannot be taken for
        // each other.
        for (auto it = reads_.begin(); it != reads_.end(); ++it)
            if (it->bytes == bytes) {
                // With A, B, C kept, a hit on C makes the order C, A, B. The iterator no longer
                // points at the hit afterwards, hence front().
                std::rotate(reads_.begin(), it, it + 1); // the most recent first
                return reads_.front().layout;
            }
        return nullptr;
    }

    /// Kept records are never changed: a reader of shared records holds them, the others get copies.
    void KeepRead(std::string bytes, const CDLayoutInfo& layout, bool share)
    {
        // The count sits in the record itself, so a second pointer can be made from a plain
        // reference. That needs `layout` to be on the heap and already held by an intrusive
        // pointer, as Read's `into` is.
        boost::intrusive_ptr<const CDLayoutInfo> kept(&layout);
        // Records that are not shared belong to a caller who may change them later, so the kept
        // ones must be a copy.
        if (!share) {
            boost::intrusive_ptr<CDLayoutInfo> copy(new CDLayoutInfo);
            CopyLayout(layout, *copy);
            kept = copy;
        }
        // Makes room first, so there are never more than kMaxKeptReads: with A, B, C, D kept,
        // adding E leaves E, A, B, C.
        if (reads_.size() >= kMaxKeptReads)
            reads_.pop_back();
        reads_.insert(reads_.begin(), KeptRead{std::move(bytes), std::move(kept)});
    }

    // A field added to the records must be copied below too.
    static_assert(sizeof(void*) != 8 || (sizeof(CDLayoutInfo) == 392 && sizeof(CDTrackInfo) == 344 &&
                                         sizeof(WaveFileInfo) == 160),
                  "the layout records changed: copy the new fields in CopyLayout");
    /// Every field of the records, into records of the caller's own.
    static void CopyLayout(const CDLayoutInfo& from, CDLayoutInfo& to)
    {
        to.name = from.name;
        to.mcn = from.mcn;
        // The fields of the table come along by themselves; the others are named one by one around
        // it.
        for (const auto& [element, field] : TextFields<CDLayoutInfo>())
            to.*field = from.*field;
        to.genreCode = from.genreCode;
        // The target may hold records already; without this the copies would be added behind them.
        to.files.clear();
        for (const auto& file : from.files) {
            // The list holds pointers, so copying the list alone would leave both layouts with the
            // same records, and a change in one would show in the other.
            boost::intrusive_ptr<WaveFileInfo> copy(new WaveFileInfo);
            copy->id = file->id;
            copy->absolutePath = file->absolutePath;
            copy->relativePath = file->relativePath;
            copy->relativeTarget = file->relativeTarget;
            copy->uniqueDocID = file->uniqueDocID;
            copy->duration = file->duration;
            copy->mediaHandler = file->mediaHandler;
            to.files.push_back(std::move(copy));
        }
        to.tracks.clear();
        for (const auto& track : from.tracks) {
            boost::intrusive_ptr<CDTrackInfo> copy(new CDTrackInfo);
            copy->index = track->index;
            copy->fileID = track->fileID;
            copy->sourceInPoint = track->sourceInPoint;
            copy->sourceOutPoint = track->sourceOutPoint;
            copy->pause = track->pause;
            copy->sourceMarker = track->sourceMarker;
            for (const auto& [element, field] : TextFields<CDTrackInfo>())
                (*copy).*field = (*track).*field;
            copy->genreCode = track->genreCode;
            to.tracks.push_back(std::move(copy));
        }
    }

    // The full bytes of a file and the records parsed from them. The records are const, since
    // callers of ImportShared may still be holding them.
    struct KeptRead {
        std::string bytes;
        boost::intrusive_ptr<const CDLayoutInfo> layout;
    };
    // Most recent first. Unlike the members below, this lasts from one import to the next.
    std::vector<KeptRead> reads_;

    // transient: the state of one import
    const XMLReader* reader_ = nullptr;
    // The reason of the last failed read. It is cleared before each parse, and a line of 0 means
    // that none is known.
    ReadFailure failure_;
    /// Lines of the first element and of the root (0 until met), for the reasons of a failure.
    uint64_t firstLine_ = 0;
    uint64_t rootLine_ = 0;
    bool versionRefused_ = false;
    UTF16String version_;
    // The open states, innermost last; kStart is at the bottom.
    std::vector<int32_t> states_;
    bool layoutSeen_ = false;
    boost::intrusive_ptr<CDLayoutInfo> layout_;
    // The track being read: created at its start tag, added to the layout at its end tag.
    boost::intrusive_ptr<CDTrackInfo> track_;
    boost::intrusive_ptr<WaveFileInfo> file_;
    hbe::ExtendedErrorInfo* error_ = nullptr;
    UTF16String text_;
    // -1 outside the root, 0 in the root, one more for each level below.
    int32_t depth_ = -1;
    // The depth of the element whose content is being skipped, or -1 when nothing is.
    int32_t skipDepth_ = -1;
};

CDLayoutSerializer::CDLayoutSerializer() : impl_(std::make_unique<Impl>()) {}

// Created on the first call. Callers that come through here share the kept reads, so a layout
// opened in one place is found again from another.
CDLayoutSerializer& CDLayoutSerializer::Instance()
{
    static CDLayoutSerializer serializer;
    return serializer;
}

// Returns 0 on success and -1 on failure. The two callbacks are accepted but not called.
int CDLayoutSerializer::ImportFile(const UTF16String& path, boost::intrusive_ptr<CDLayoutInfo> info,
                                   hbe::ExtendedErrorInfo& error, ProgressCallback, AssetFolderCallback)
{
    return impl_->Import(path, std::move(info), error);
}

// The records handed out can be the kept ones, held by several callers at once, and that is why
// they are const. Use ImportFile for records that are to be changed.
int CDLayoutSerializer::ImportSharedFile(const UTF16String& path, boost::intrusive_ptr<const CDLayoutInfo>& info,
                                         hbe::ExtendedErrorInfo& error, ReadFailure* failure)
{
    return impl_->ImportShared(path, info, error, failure);
}

boost::intrusive_ptr<ExportCDLayoutOperation> CDLayoutSerializer::CreateExportOperation(
    const UTF16String& path, boost::intrusive_ptr<CDLayoutInfo> info, boost::intrusive_ptr<Document> document,
    bool autoSave)
{
    // Numbers the tracks from 1 in list order. This changes the caller's records, before the
    // operation has run. A null `info` is let through here, and Process then throws.
    if (info)
        for (size_t i = 0; i < info->tracks.size(); ++i)
            info->tracks[i]->index = uint32_t(i + 1);
    const UTF16String general =
        autoSave ? GetLocString("$$$/app/export/AutoSaveCDLayoutDescription=Recovery Data Auto Save")
                 : GetLocString("$$$/app/export/ExportCDLayoutDescription=CD Layout Save");
    const UTF16String progress =
        autoSave ? GetLocString("$$$/app/export/AutoSaveCDLayoutProgress=Auto Saving Recovery Data...")
                 : GetLocString("$$$/app/export/ExportCDLayoutProgress=Saving CD Layout...");
    boost::intrusive_ptr<ExportCDLayoutOperation> operation(new ExportCDLayoutOperation(progress, general, path, info));
    // The handler holds a reference to the document, which so stays alive until the operation lets
    // go of the handler.
    operation->ConnectToProcessingFinishedSignal(
        [document, path, autoSave](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
            // An auto save writes recovery data, so the document must keep its own path. A failed
            // or cancelled save leaves the document as it was too.
            if (autoSave || !document || !finished || finished->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
                return;
            // The asset gets its new path before the document is told that the save is complete.
            if (const auto asset = document->GetAsset())
                if (const auto specifier = asset->GetAssetSpecifier())
                    specifier->SetPath(path);
            document->SaveAsCompletion(zvcore::filesupport::File(path));
        },
        50);
    return operation;
}

} // namespace app
