#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "quillory/result.hpp"

namespace quillory::net::detail {

// Typed extraction of a named argument; failures name the argument and the operation.
Result<const nlohmann::json*> member(const nlohmann::json& args, std::string_view name,
                                     std::string_view operation);
Result<uint64_t> id_argument(const nlohmann::json& args, std::string_view name,
                             std::string_view operation);
Result<std::string> text_argument(const nlohmann::json& args, std::string_view name,
                                  std::string_view operation);
// A whole number that is not negative, however the JSON value stores it.
std::optional<uint64_t> as_unsigned(const nlohmann::json& value);
Error bad_argument(std::string_view name, std::string_view operation, std::string_view expected);

}  // namespace quillory::net::detail
