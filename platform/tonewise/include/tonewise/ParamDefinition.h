#pragma once
// One parameter of a section: its id, default and range in physical units, flags and names.

#include <cstdint>
#include <string>

namespace tonewise {

class ParamDefinition {
public:
    /// Flag bits.
    static constexpr uint32_t kFlag_Integer = 1u << 0;  ///< whole numbers only
    static constexpr uint32_t kFlag_ReadOnly = 1u << 3; ///< the panel shows it but cannot set it
    /// Worked out from the clip or the session each time it is read (a limit, the session's rate):
    /// shown, not a setting, so a configuration leaves it out.
    static constexpr uint32_t kFlag_Derived = 1u << 4;

    /// The invalid definition ("invalid_param"), what a lookup of an unknown id gives.
    ParamDefinition();
    ParamDefinition(int32_t id, float defaultValue, float bound1, float bound2, uint32_t flags, std::string name,
                    std::string displayName, std::string constantName, std::string unit = {});

    int32_t GetID() const { return id_; }
    float GetDefaultValue() const { return defaultValue_; }
    /// The two bounds the conversions map normalised 0 and 1 onto, in this order.
    float GetMinValue() const { return bound1_; }
    float GetMaxValue() const { return bound2_; }
    uint32_t GetFlags() const { return flags_; }
    bool IsInteger() const { return (flags_ & kFlag_Integer) != 0; }
    bool IsReadOnly() const { return (flags_ & kFlag_ReadOnly) != 0; }
    bool IsDerived() const { return (flags_ & kFlag_Derived) != 0; }
    /// The key name ("duration_target"), the display text and the constant-style name.
    const std::string& GetName() const { return name_; }
    const std::string& GetDisplayName() const { return displayName_; }
    const std::string& GetConstantName() const { return constantName_; }
    /// The unit of its physical values ("dB", "ms", "s", "Hz", "%"); empty for a plain number.
    const std::string& GetUnit() const { return unit_; }
    /// False for the default-constructed definition.
    bool IsValid() const { return id_ >= 0; }

    friend bool operator==(const ParamDefinition&, const ParamDefinition&) = default;

private:
    int32_t id_;
    float defaultValue_;
    float bound1_;
    float bound2_;
    uint32_t flags_;
    std::string name_;
    std::string displayName_;
    std::string constantName_;
    std::string unit_;
};

} // namespace tonewise
