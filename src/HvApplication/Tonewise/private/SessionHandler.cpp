/*
 * Links the application's multitrack documents to the tonewise library: it follows the active
 * document, reports session and selection changes, and keeps the presets in the document as JSON
 * text. The document manager's signals lead to OnActiveDocumentChanged, which sets document_ and
 * connects to that document's selection and sequence. The queries and the preset calls then work
 * on document_, and give an empty or false answer when it is null. Added clips go through a queued
 * report on the main thread, with clipAddedPending_ shared between the queueing code and the
 * selection report so that one report can cover several events.
 */
#include "Tonewise/SessionHandler.h"

#include <set>
#include <stdexcept>

#include "Asset/MultitrackAsset.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Tonewise/MixTypeClipModel.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "tonewise/TonewiseConstants.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/serialization/JSON.h"
#include "zvcore/threads/AsyncEventLoopAdaptor.h"
#include "zvcore/threads/QueueOnlyOnce.h"

namespace app::Tonewise {

namespace {

namespace json = zvcore::serialization;

// Clips that are not audio clips are left out, so the list can be shorter than the input and its
// positions need not match. The models are made anew on every call; compare the clips behind them,
// not the model pointers.
tonewise::ClipModelList ModelsOf(const std::vector<boost::intrusive_ptr<hbe::Clip>>& clips)
{
    tonewise::ClipModelList models;
    for (const boost::intrusive_ptr<hbe::Clip>& clip : clips)
        if (dynamic_cast<hbe::AudioClip*>(clip.get()))
            models.push_back(new MixTypeClipModel(clip));
    return models;
}

/// Text of a member: empty when it is missing.
std::string Text(const json::JSONObject& object, const char* name)
{
    const json::JSONValuePtr member = json::GetVariantInObject(object, name);
    return member ? json::JSONCast<std::string>(member) : std::string();
}

zvcore::utility::Guid GuidOf(const std::string& text)
{
    zvcore::utility::Guid guid;
    zvcore::utility::Guid::StringToGUID(text, guid);
    return guid;
}

// Missing parts are not an error: without a value, or without "Models", the caller gets what has
// been read so far. A part of the wrong shape throws, which ends the whole parse.
tonewise::ConfigPresetData DataOf(const json::JSONValuePtr& value)
{
    tonewise::ConfigPresetData data;
    if (!value)
        return data;
    const json::JSONObject& object = json::JSONCast<json::JSONObject>(value);
    data.modeID = Text(object, "ModeID");
    const json::JSONValuePtr models = json::GetVariantInObject(object, "Models");
    if (!models)
        return data;
    auto add = [&data](const std::string& key, const json::JSONValuePtr& list) {
        zvcore::proplist::PropList read;
        json::JSONConvert<zvcore::proplist::PropList>::FromJSON(list, read);
        data.models.emplace(key, std::move(read)); // a repeated key keeps its first entry
    };
    // Two layouts are accepted: an array of pairs such as [["a", list], ["b", list]], or an object
    // such as {"a": list, "b": list}. FormatConfigurations writes the object layout.
    if (json::JSONIs<json::JSONArray>(models)) {
        for (const json::JSONValuePtr& pair : json::JSONCast<json::JSONArray>(models)) {
            const json::JSONArray& entry = json::JSONCast<json::JSONArray>(pair);
            // An entry that is not exactly a key and a list throws a std::exception type, so
            // GetConfigurations catches it and hands out no presets at all, not a partial set.
            if (entry.size() != 2)
                throw boost::bad_any_cast();
            add(json::JSONCast<std::string>(entry[0]), entry[1]);
        }
    } else {
        for (const auto& [key, list] : json::JSONCast<json::JSONObject>(models))
            add(key, list);
    }
    return data;
}

} // namespace

SessionHandler::SessionHandler()
{
    DocumentManager& documents = DocumentManager::Get();
    activeDocumentConnection_ = documents.GetActiveDocumentChangedSignal().connect(
        [this](boost::intrusive_ptr<Document> document, boost::intrusive_ptr<Document>) {
            OnActiveDocumentChanged(document);
        });
    // This report goes out while document_ is still set, so listeners can reach the session that
    // is about to go. The true argument tells it apart from the report made after the change.
    willDeactivateConnection_ = documents.GetWillDeactivateDocumentSignal().connect(
        [this](boost::intrusive_ptr<Document>) { NotifySessionChanged(HasSession(), true); });
    // The signal tells of later changes; a document that is already active has to be picked up by
    // hand.
    OnActiveDocumentChanged(documents.GetActiveDocument());
}

SessionHandler::~SessionHandler() = default;

void SessionHandler::OnActiveDocumentChanged(const boost::intrusive_ptr<Document>& document)
{
    // A document of another kind casts to null, which from here on counts as having no session.
    document_ = boost::dynamic_pointer_cast<MultitrackDocument>(document);
    if (document_) {
        if (const auto selection = document_->GetClipSelectionManager())
            selectionConnection_ = selection->mSelectionChangedSignal.connect(
                [this](const std::vector<boost::intrusive_ptr<hbe::Clip>>&) { OnSelectionChanged(); });
        if (const boost::intrusive_ptr<MultitrackAsset> asset = document_->GetMultitrackAsset())
            if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = asset->GetMultitrackSequence())
                clipAddedConnection_ = sequence->GetAudioSourceSequenceClipAddedSignal().connect(
                    [this](auto, auto) { OnClipAdded(); });
    } else {
        selectionConnection_.disconnect();
        clipAddedConnection_.disconnect();
        // A report that is still queued finds the flag cleared when it runs and does nothing.
        clipAddedPending_ = false;
    }
    // Sent last, so that a listener that calls back for clips or presets gets those of the new
    // document.
    NotifySessionChanged(HasSession(), false);
}

void SessionHandler::OnSelectionChanged()
{
    // This report covers any clip that was added before it, so a queued clip-added report is no
    // longer needed and is called off here.
    clipAddedPending_ = false;
    // The models are new on every report: with nobody listening there is nothing to build them for.
    if (!selection_.empty())
        NotifySelectionChanged(GetSelectedClipModels());
}

// Folds a burst of added clips into one report. If three clips arrive before the main thread runs
// the callback, the first sets the flag and schedules, the other two return at once, and listeners
// hear one selection change.
void SessionHandler::OnClipAdded()
{
    if (clipAddedPending_ || selection_.empty())
        return;
    if (!clipAddedReport_)
        clipAddedReport_ = zvcore::threads::QueueOnlyOnce::Create(
            [this] {
                // The flag may have been cleared since scheduling, by a selection change or by the
                // session going away; then there is nothing left to report.
                if (clipAddedPending_)
                    OnSelectionChanged();
            },
            zvcore::threads::GetRegisteredMainThread(), 0);
    // Set before scheduling, so that the callback finds it set however soon it runs.
    clipAddedPending_ = true;
    clipAddedReport_->Schedule();
}

boost::signals2::connection SessionHandler::RegisterForSelectionChanges(const SelectionChangedSignal::slot_type& slot)
{
    return selection_.connect(slot);
}

boost::signals2::connection SessionHandler::RegisterForSessionChanges(const SessionChangedSignal::slot_type& slot)
{
    return session_.connect(slot);
}

tonewise::ClipModelList SessionHandler::GetAllClipModels()
{
    return document_ ? ModelsOf(document_->GetSelectableClips()) : tonewise::ClipModelList();
}

tonewise::ClipModelList SessionHandler::GetSelectedClipModels()
{
    if (!document_ || !document_->GetClipSelectionManager())
        return {};
    return ModelsOf(document_->GetClipSelectionManager()->GetSelection());
}

// Models of another class are skipped, since they carry no clip this class can get at. If none is
// left, the selection is still replaced, by an empty one, and the result is false.
bool SessionHandler::SelectClipModels(const tonewise::ClipModelList& models)
{
    if (!document_ || !document_->GetClipSelectionManager())
        return false;
    std::vector<boost::intrusive_ptr<hbe::Clip>> clips;
    for (const tonewise::MixTypeClipModelPtr& model : models)
        if (const auto* ours = dynamic_cast<const MixTypeClipModel*>(model.get()))
            clips.push_back(ours->GetClip());
    document_->GetClipSelectionManager()->ReplaceSelection(clips, true);
    return !clips.empty();
}

// Reads the text that FormatConfigurations writes, and also an array wrapped in an object. Throws
// when the text or the type of a part is wrong; GetConfigurations turns that into an empty list.
SessionHandler::Presets SessionHandler::ParseConfigurations(const std::string& text)
{
    // The text may carry its closing zero as part of its length. Such text is parsed as a C
    // string, so that the zero is not taken for JSON content; other text is parsed by its size.
    // The empty check must come first, because back() needs at least one character.
    const bool terminated = !text.empty() && text.back() == '\0';
    json::JSONValuePtr root = terminated ? json::JSONParse(text.c_str()) : json::JSONParse(text.data(), text.size());
    if (json::JSONIs<json::JSONObject>(root))
        if (const json::JSONValuePtr wrapped =
                json::GetVariantInObject(json::JSONCast<json::JSONObject>(root), "SerializerWrappedObject"))
            root = wrapped;
    if (!root)
        throw std::runtime_error("JSON not well-formed");
    const json::JSONArray& array = json::JSONCast<json::JSONArray>(root);
    Presets presets;
    presets.reserve(array.size());
    for (const json::JSONValuePtr& element : array) {
        tonewise::Preset<tonewise::ConfigPresetData> preset;
        // An element that is not an object still yields a default preset, so the result has as
        // many entries as the array: [5, {...}] gives two presets, the first one blank.
        if (json::JSONIs<json::JSONObject>(element)) {
            const json::JSONObject& object = json::JSONCast<json::JSONObject>(element);
            preset.presetGuid = GuidOf(Text(object, "Guid"));
            preset.typeGuid = GuidOf(Text(object, "Type"));
            preset.name = Text(object, "Name");
            preset.data = DataOf(json::GetVariantInObject(object, "PresetData"));
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}

// Builds the JSON from the inside out, because each finished part is moved into the one around it
// and can't be added to afterwards. "Version" is written but ParseConfigurations does not read it.
std::string SessionHandler::FormatConfigurations(const Presets& presets)
{
    json::JSONArray array;
    for (const auto& preset : presets) {
        json::JSONObject models;
        for (const auto& [key, list] : preset.data.models)
            json::AddToObject(models, key, json::JSONConvert<zvcore::proplist::PropList>::ToJSON(list));
        json::JSONObject data;
        json::AddToObject(data, "ModeID", json::MakeJSONValue(preset.data.modeID));
        json::AddToObject(data, "Models", json::MakeJSONValue(std::move(models)));
        json::JSONObject object;
        json::AddToObject(object, "Version", json::MakeJSONValue(uint64_t(1)));
        json::AddToObject(object, "Guid", json::MakeJSONValue(preset.presetGuid.AsStdString()));
        json::AddToObject(object, "Type", json::MakeJSONValue(preset.typeGuid.AsStdString()));
        json::AddToObject(object, "Name", json::MakeJSONValue(preset.name));
        json::AddToObject(object, "PresetData", json::MakeJSONValue(std::move(data)));
        json::AppendToArray(array, json::MakeJSONValue(std::move(object)));
    }
    return json::GetJSONUTF8String(json::MakeJSONValue(std::move(array)), false);
}

// True means that the document holds the property, not that it could be read: unreadable text
// gives true with an empty list. False means no session, no property, or a failed read of the
// property.
bool SessionHandler::GetConfigurations(Presets& out)
{
    out.clear();
    if (!document_)
        return false;
    std::string text;
    try {
        if (!document_->GetProperty(tonewise::kSessionPropertyKey_Configurations, text))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    try {
        out = ParseConfigurations(text);
    } catch (const std::exception&) {
        out.clear(); // unreadable: nothing, and nothing said
    }
    return true;
}

bool SessionHandler::SetConfigurations(const Presets& presets, bool markDirty)
{
    try {
        // The text is complete before the document is touched, so a failure while formatting
        // leaves the stored presets as they were.
        const std::string text = FormatConfigurations(presets);
        if (document_) {
            document_->SetProperty(tonewise::kSessionPropertyKey_Configurations, text);
            if (markDirty)
                document_->SetDocumentExplicitlyDirty();
        }
    } catch (const std::exception&) {
    }
    return false;
}

void SessionHandler::NotifySessionChanged(bool hasSession, bool deactivating)
{
    // Muting holds back session reports alone; NotifySelectionChanged does not look at muted_.
    if (!muted_)
        session_(hasSession, deactivating);
}

void SessionHandler::NotifySelectionChanged(const tonewise::ClipModelList& models) { selection_(models); }

} // namespace app::Tonewise
