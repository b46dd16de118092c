#pragma once
// The result codes of section and clip models.

namespace tonewise {

enum ResultCode : int {
    kResult_NoError = 0,
    kResult_ParamNotRecognized = 1,
    kResult_WriteRefused = 2,          ///< the back end refused to store a value
    kResult_ValueNotRetrievable = 3,
    kResult_ValueInconsistent = 4,     ///< read, but the effect's own settings no longer match
    kResult_ModelsDiffer = 5,          ///< the members of a multi-model hold different values
    kResult_OutOfRange = 6,
    kResult_ReadOnly = 7,
    kResult_UnknownError = 8,
};

/// What a code says, as a short phrase ("the parameter is read-only"); "no error" for 0 and
/// "unknown error" for a code not listed.
const char* DescribeResult(int code);

} // namespace tonewise
