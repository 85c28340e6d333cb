/*
 * Pulls typed arguments out of an operation's JSON object, turning each problem into a failure
 * that names the argument and the operation.
 */
#include "arguments.hpp"

namespace quillory::net::detail {

std::optional<uint64_t> as_unsigned(const nlohmann::json& value) {
  // nlohmann stores non-negative integers parsed from text as unsigned and negative ones as
  // signed; either form is accepted when not negative, while -1, 2.5 and "7" give nullopt.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) {
    return static_cast<uint64_t>(value.get<int64_t>());
  }
  return std::nullopt;
}

Error bad_argument(std::string_view name, std::string_view operation, std::string_view expected) {
  return fail("Invalid argument " + std::string(name) + " of " + std::string(operation) +
              ": expected " + std::string(expected));
}

Result<const nlohmann::json*> member(const nlohmann::json& args, std::string_view name,
                                     std::string_view operation) {
  // Checked before the lookup, so an array or null given as arguments fails here rather than in
  // find.
  if (!args.is_object()) return bad_argument("arguments", operation, "an object");
  const auto found = args.find(name);
  if (found == args.end()) {
    return fail("Missing argument " + std::string(name) + " of " + std::string(operation));
  }
  // The pointer refers into args, so args must outlive it.
  return &*found;
}

Result<uint64_t> id_argument(const nlohmann::json& args, std::string_view name,
                             std::string_view operation) {
  Result<const nlohmann::json*> value = member(args, name, operation);
  if (!value.ok()) return value.error();
  const std::optional<uint64_t> id = as_unsigned(**value);
  // For example {"rid": "7"} fails with "Invalid argument rid of ...: expected an id number".
  if (!id) return bad_argument(name, operation, "an id number");
  return *id;
}

Result<std::string> text_argument(const nlohmann::json& args, std::string_view name,
                                  std::string_view operation) {
  Result<const nlohmann::json*> value = member(args, name, operation);
  if (!value.ok()) return value.error();
  if (!(*value)->is_string()) return bad_argument(name, operation, "text");
  return (*value)->get<std::string>();
}

}  // namespace quillory::net::detail
