/*
 * Converts a section's parameters and controls to nested property lists and back. Reading goes
 * from parameters to controls to their mappings, because the number of parameters found first is
 * the bound for the parameter ids used after it. A failure at any depth makes ReadSection return
 * false, and the caller's definition is assigned only once everything has passed. Both directions
 * use the same key constants, and lists are stored as numbered entries beside a count.
 */
#include "ConfigurationSchema.h"

#include <cmath>

namespace tonewise::schema {

namespace {

using zvcore::proplist::PropList;

// These names are the stored format, so changing one makes configurations written earlier
// unreadable. Some serve at more than one level: "EnableParam" appears in the section and in each
// control.
const std::string kSectionKey = "SectionKey";
const std::string kDisplayName = "DisplayName";
const std::string kEnableParam = "EnableParam";
const std::string kParams = "Params";
const std::string kControls = "Controls";
const std::string kMappings = "Mappings";
const std::string kCount = "Count";
const std::string kID = "ID";
const std::string kDefault = "Default";
const std::string kBound1 = "Bound1";
const std::string kBound2 = "Bound2";
const std::string kFlags = "Flags";
const std::string kName = "Name";
const std::string kConstantName = "ConstantName";
const std::string kUnit = "Unit";
const std::string kComponentID = "ComponentID";
const std::string kControlKey = "ControlKey";
const std::string kCPUIntensive = "CPUIntensive";
const std::string kParam = "Param";
const std::string kComponentParam = "ComponentParam";
const std::string kCurve = "Curve";
const std::string kPoints = "Points";
const std::string kModifierParam = "ModifierParam";

/// The sub-lists "0".."Count-1" of `list`, at most `limit`; false when the count is missing,
/// negative, above the limit or an entry is missing.
bool Entries(const PropList* list, int limit, std::vector<const PropList*>& entries)
{
    entries.clear();
    int32_t count = 0;
    // The limit is tested before the loop, so a damaged count cannot drive a long run of lookups.
    // A count of 0 succeeds with no entries; the caller decides whether that is acceptable.
    if (!list || !list->GetValue(kCount, count) || count < 0 || count > limit)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const PropList* entry = list->GetSubList(std::to_string(i));
        if (!entry)
            return false;
        entries.push_back(entry);
    }
    return true;
}

bool ReadParam(const PropList& entry, int32_t index, ParamDefinition& out)
{
    int32_t id = -1;
    float defaultValue = 0.0f, bound1 = 0.0f, bound2 = 0.0f;
    uint32_t flags = 0;
    std::string name, displayName, constantName;
    // The stored ID must equal the entry's position, which rules out gaps and duplicates and lets
    // an id serve directly as an index. Entry "3" with ID 4, for example, is refused.
    if (!entry.GetValue(kID, id) || id != index || !entry.GetValue(kDefault, defaultValue) ||
        !entry.GetValue(kBound1, bound1) || !entry.GetValue(kBound2, bound2) || !entry.GetValue(kFlags, flags) ||
        !entry.GetValue(kName, name) || !entry.GetValue(kDisplayName, displayName) ||
        !entry.GetValue(kConstantName, constantName))
        return false;
    // NaN and infinity are refused here, but the two bounds are not compared, so either may be the
    // larger.
    if (!std::isfinite(defaultValue) || !std::isfinite(bound1) || !std::isfinite(bound2))
        return false;
    // The unit is optional: configurations written before it had none.
    std::string unit;
    // The result is ignored on purpose: a missing unit leaves the string empty.
    entry.GetValue(kUnit, unit);
    out = ParamDefinition(id, defaultValue, bound1, bound2, flags, std::move(name), std::move(displayName),
                          std::move(constantName), std::move(unit));
    return true;
}

// With 12 parameters the valid ids are 0 to 11, so the initial value -1 fails as well.
bool ParamInRange(int32_t id, size_t paramCount) { return id >= 0 && size_t(id) < paramCount; }

bool ReadMapping(const PropList& entry, size_t paramCount, int32_t& param, ParameterMapping& out)
{
    uint32_t componentParam = 0;
    int32_t curve = -1, modifier = -1;
    std::vector<float> points;
    // The highest effect parameter index accepted is 1023, one below the constant. The curve
    // number is checked before it is cast to the enum, which relies on Linear being the first
    // curve and Constant the last. A modifier of -1 means that there is none; any other value must
    // name an existing parameter.
    if (!entry.GetValue(kParam, param) || !ParamInRange(param, paramCount) ||
        !entry.GetValue(kComponentParam, componentParam) || componentParam >= kMaxComponentParam ||
        !entry.GetValue(kCurve, curve) || curve < kMappingCurve_Linear || curve > kMappingCurve_Constant ||
        !entry.GetValue(kPoints, points) || !entry.GetValue(kModifierParam, modifier) ||
        (modifier != -1 && !ParamInRange(modifier, paramCount)))
        return false;
    // The points are only known to be a float array so far; whether they form a usable mapping is
    // left to IsWellFormed().
    out = ParameterMapping(componentParam, MappingCurve(curve), std::move(points), modifier);
    return out.IsWellFormed();
}

bool ReadControl(const PropList& entry, size_t paramCount, ControlDefinition& out)
{
    zvcore::UTF16String componentID;
    std::string controlKey;
    int32_t enableParam = -1;
    bool cpuIntensive = false;
    // Unlike a mapping's modifier, the enabling parameter has no "none" value: each control must
    // name an existing one.
    if (!entry.GetValue(kComponentID, componentID) || componentID.empty() || !entry.GetValue(kControlKey, controlKey) ||
        controlKey.empty() || !entry.GetValue(kEnableParam, enableParam) || !ParamInRange(enableParam, paramCount) ||
        !entry.GetValue(kCPUIntensive, cpuIntensive))
        return false;
    std::vector<const PropList*> mappings;
    if (!Entries(entry.GetSubList(kMappings), kMaxMappings, mappings))
        return false;
    ControlDefinition::ParameterMap map;
    for (const PropList* mappingEntry : mappings) {
        int32_t param = -1;
        ParameterMapping mapping;
        if (!ReadMapping(*mappingEntry, paramCount, param, mapping))
            return false;
        // The flat list is grouped by parameter again. Several entries may name the same
        // parameter, which then drives several effect values, kept in the order they were read.
        map[param].push_back(std::move(mapping));
    }
    out = ControlDefinition(std::move(componentID), std::move(controlKey), enableParam, cpuIntensive, std::move(map));
    return true;
}

// The cast stores the count as the int32_t that Entries() asks for.
void WriteCount(PropList& list, size_t count) { list.SetValue(kCount, int32_t(count)); }

} // namespace

// Values are written as given. The limits, the finite numbers and the parameter ids are tested
// only by ReadSection, so a section that breaks them is written and then refused when read.
void WriteSection(PropList& out, const std::string& sectionKey, const zvcore::UTF16String& displayName,
                  int32_t enableParam, const std::vector<ParamDefinition>& params,
                  const std::vector<ControlDefinition>& controls)
{
    out.SetValue(kSectionKey, sectionKey);
    out.SetValue(kDisplayName, displayName);
    out.SetValue(kEnableParam, enableParam);
    PropList* paramList = out.NewSubList(kParams);
    WriteCount(*paramList, params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const ParamDefinition& p = params[i];
        PropList* entry = paramList->NewSubList(std::to_string(i));
        // This is the definition's own id, not the loop index. ReadParam compares the two, so the
        // parameters must be passed in id order starting from 0.
        entry->SetValue(kID, p.GetID());
        entry->SetValue(kDefault, p.GetDefaultValue());
        entry->SetValue(kBound1, p.GetMinValue());
        entry->SetValue(kBound2, p.GetMaxValue());
        entry->SetValue(kFlags, p.GetFlags());
        entry->SetValue(kName, p.GetName());
        entry->SetValue(kDisplayName, p.GetDisplayName());
        entry->SetValue(kConstantName, p.GetConstantName());
        // An empty unit is left out, and reads back as empty.
        if (!p.GetUnit().empty())
            entry->SetValue(kUnit, p.GetUnit());
    }
    PropList* controlList = out.NewSubList(kControls);
    WriteCount(*controlList, controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
        const ControlDefinition& c = controls[i];
        PropList* entry = controlList->NewSubList(std::to_string(i));
        entry->SetValue(kComponentID, c.GetComponentID());
        entry->SetValue(kControlKey, c.GetControlKey());
        entry->SetValue(kEnableParam, c.GetEnableParamID());
        entry->SetValue(kCPUIntensive, c.GetCPUIntensive());
        PropList* mappingList = entry->NewSubList(kMappings);
        // Numbers the mappings across all parameters of the control, and gives the count once the
        // loops end. A parameter with three mappings followed by one with a single mapping gives
        // entries "0" to "3" and a count of 4.
        size_t n = 0;
        for (const auto& [param, mappings] : c.GetParameterMap()) {
            for (const ParameterMapping& m : mappings) {
                PropList* mappingEntry = mappingList->NewSubList(std::to_string(n++));
                mappingEntry->SetValue(kParam, param);
                mappingEntry->SetValue(kComponentParam, m.GetComponentParamIndex());
                mappingEntry->SetValue(kCurve, int32_t(m.GetCurve()));
                mappingEntry->SetValue(kPoints, m.GetPoints());
                mappingEntry->SetValue(kModifierParam, m.GetModifier().GetParamID());
            }
        }
        WriteCount(*mappingList, n);
    }
}

bool ReadSection(const std::string& model, const PropList& configuration, SectionDefinition& out)
{
    std::string sectionKey;
    zvcore::UTF16String displayName;
    int32_t enableParam = -1;
    if (!configuration.GetValue(kSectionKey, sectionKey) || sectionKey.empty() ||
        !configuration.GetValue(kDisplayName, displayName) || !configuration.GetValue(kEnableParam, enableParam))
        return false;
    std::vector<const PropList*> entries;
    // At least one parameter is needed, since the section's enabling parameter must refer to one.
    // The control list may be empty, as it is for loudness, duration and pan.
    if (!Entries(configuration.GetSubList(kParams), kMaxParams, entries) || entries.empty())
        return false;
    std::vector<ParamDefinition> params(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!ReadParam(*entries[i], int32_t(i), params[i]))
            return false;
    // Can only be checked now that the number of parameters is known.
    if (!ParamInRange(enableParam, params.size()))
        return false;
    // Reuses the vector, which Entries() clears first; the parameter entries have already been
    // converted.
    if (!Entries(configuration.GetSubList(kControls), kMaxControls, entries))
        return false;
    std::vector<ControlDefinition> controls(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        if (!ReadControl(*entries[i], params.size(), controls[i]))
            return false;
    // The whole configuration is passed along with the parsed parts, so that the definition also
    // receives keys this reader does not look at, such as the loudness limits or preset names.
    out = SectionDefinition(model, std::move(displayName), configuration, std::move(params), std::move(controls),
                            std::move(sectionKey), enableParam);
    return true;
}

} // namespace tonewise::schema
