#pragma once
// A caller broke an input contract: reported like every failed contract, then thrown as the
// foundation library's input-contract-violation error.

namespace app::detail {

[[noreturn]] void InputContractViolation(const char* condition, const char* function);

} // namespace app::detail
