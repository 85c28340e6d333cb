/*
 * Converts the vault record between JSON and VaultExtern. Reading goes through FieldReader, which
 * finds required fields, checks their JSON types and names a failing field by its dotted path.
 * Fields are read in a fixed order and the first failure is returned; vault_from_json adds the
 * deserialize prefix once. Fields not asked for are ignored. Writing uses the same field names, so
 * a written record reads back, and append_log adds timestamped operation entries.
 */
#include "quillory/vault/record.hpp"

#include <chrono>

namespace quillory::vault {

namespace {

constexpr const char* kDeserializePrefix = "failed to deserialize vault: ";

// Reads the fields of one JSON object with the reasons a user can act on.
class FieldReader {
 public:
  // Holds a reference, so the JSON object must outlive the reader; path_ is the prefix for error
  // names and is empty at the top level.
  FieldReader(const Json& object, std::string path) : object_(object), path_(std::move(path)) {}

  Result<const Json*> field(const char* name) const {
    const auto it = object_.find(name);
    if (it == object_.end()) return fail("missing field `" + qualified(name) + "`");
    // The pointer refers into object_ and is valid only as long as that object is.
    return &*it;
  }

  Result<std::string> string(const char* name) const {
    auto value = field(name);
    if (!value) return value.error();
    if (!(*value)->is_string()) return type_error(name, "a string");
    return to_std((*value)->get_ref<const SecretText&>());
  }

  Result<std::uint64_t> u64(const char* name) const {
    auto value = field(name);
    if (!value) return value.error();
    // Only JSON unsigned integers pass: a negative number or a float such as 1.0 is a type error,
    // not a conversion.
    if (!(*value)->is_number_unsigned()) return type_error(name, "an unsigned 64-bit integer");
    return (*value)->get<std::uint64_t>();
  }

  Result<const Json*> object(const char* name) const {
    return typed(name, &Json::is_object, "an object");
  }
  Result<const Json*> array(const char* name) const {
    return typed(name, &Json::is_array, "an array");
  }

  std::string qualified(const char* name) const {
    // Examples: "salt" under path "kdf" gives kdf.salt; at the top level it is just the name.
    return path_.empty() ? name : path_ + "." + name;
  }

 private:
  // `is` is a Json type-test member such as is_object, called on the found value.
  Result<const Json*> typed(const char* name, bool (Json::*is)() const noexcept,
                            const char* expected) const {
    auto value = field(name);
    if (!value) return value.error();
    if (!((*value)->*is)()) return type_error(name, expected);
    return value;
  }

  Error type_error(const char* name, const char* expected) const {
    return fail("invalid type for `" + qualified(name) + "`: expected " + expected);
  }

  const Json& object_;
  std::string path_;
};

Result<KdfType> kdf_type_from(const std::string& text) {
  if (text == "Argon2id") return KdfType::Argon2id;
  if (text == "Argon2d") return KdfType::Argon2d;
  // Argon2d is accepted when reading so such a record loads; validate_kdf later refuses it for key
  // derivation.
  return fail("unknown variant `" + text + "` for `kdf.kdfType`, expected `Argon2id` or `Argon2d`");
}

Result<KDFExtern> kdf_from(const Json& value) {
  FieldReader reader(value, "kdf");
  KDFExtern kdf;
  auto type = reader.string("kdfType");
  if (!type) return type.error();
  auto parsed_type = kdf_type_from(*type);
  if (!parsed_type) return parsed_type.error();
  kdf.kdf_type = *parsed_type;
  auto salt = reader.string("salt");
  if (!salt) return salt.error();
  kdf.salt = std::move(*salt);
  // Each pair binds a name to a pointer into kdf, so one loop fills m, t and p in that order.
  for (auto [name, slot] : {std::pair{"m", &kdf.m}, {"t", &kdf.t}, {"p", &kdf.p}}) {
    auto number = reader.u64(name);
    if (!number) return number.error();
    *slot = *number;
  }
  return kdf;
}

Result<WrappedVmkExtern> wrapped_vmk_from(const Json& value) {
  FieldReader reader(value, "wrappedVmk");
  WrappedVmkExtern wrapped;
  for (auto [name, slot] :
       {std::pair{"nonce", &wrapped.nonce}, {"ct", &wrapped.ct}, {"tag", &wrapped.tag}}) {
    auto text = reader.string(name);
    if (!text) return text.error();
    *slot = std::move(*text);
  }
  return wrapped;
}

Result<std::vector<VaultLogEntryExtern>> log_from(const Json& value) {
  std::vector<VaultLogEntryExtern> log;
  log.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Json& item = value[i];
    const std::string path = "log[" + std::to_string(i) + "]";
    // The index goes into the path, so an error reads like log[2] or log[2].timestamp.
    if (!item.is_object()) return fail("invalid type for `" + path + "`: expected an object");
    FieldReader reader(item, path);
    auto timestamp = reader.u64("timestamp");
    if (!timestamp) return timestamp.error();
    auto operation = reader.string("operation");
    if (!operation) return operation.error();
    log.push_back({*timestamp, std::move(*operation)});
  }
  return log;
}

Result<VaultExtern> read_vault(const Json& value) {
  // Reading order is kdf, wrappedVmk, log, data, which is also the order in which errors are
  // found.
  if (!value.is_object()) return fail("invalid type: expected a vault object");
  FieldReader reader(value, "");
  VaultExtern vault;
  auto kdf = reader.object("kdf");
  if (!kdf) return kdf.error();
  auto parsed_kdf = kdf_from(**kdf);
  if (!parsed_kdf) return parsed_kdf.error();
  vault.kdf = std::move(*parsed_kdf);
  auto wrapped = reader.object("wrappedVmk");
  if (!wrapped) return wrapped.error();
  auto parsed_wrapped = wrapped_vmk_from(**wrapped);
  if (!parsed_wrapped) return parsed_wrapped.error();
  vault.wrapped_vmk = std::move(*parsed_wrapped);
  auto log = reader.array("log");
  if (!log) return log.error();
  auto parsed_log = log_from(**log);
  if (!parsed_log) return parsed_log.error();
  vault.log = std::move(*parsed_log);
  auto data = reader.string("data");
  if (!data) return data.error();
  vault.data = std::move(*data);
  return vault;
}

const char* kdf_type_name(KdfType type) {
  // Any type other than Argon2id is written as Argon2d.
  return type == KdfType::Argon2id ? "Argon2id" : "Argon2d";
}

}  // namespace

Result<VaultExtern> vault_from_json(const Json& value) {
  auto vault = read_vault(value);
  if (!vault) return fail(kDeserializePrefix + vault.message());
  return vault;
}

Result<VaultExtern> parse_vault(std::string_view text) {
  // allow_exceptions=false makes malformed text yield a discarded value instead of throwing.
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded())
    return fail(std::string(kDeserializePrefix) + "the record is not valid JSON");
  return vault_from_json(value);
}

Json log_to_json(const std::vector<VaultLogEntryExtern>& log) {
  Json entries = Json::array();
  for (const auto& entry : log) {
    Json item = Json::object();
    item["timestamp"] = entry.timestamp;
    item["operation"] = to_text(entry.operation);
    entries.push_back(std::move(item));
  }
  return entries;
}

Json to_json(const VaultExtern& vault) {
  Json kdf = Json::object();
  // Field names and layout mirror what read_vault expects.
  kdf["kdfType"] = to_text(kdf_type_name(vault.kdf.kdf_type));
  kdf["salt"] = to_text(vault.kdf.salt);
  kdf["m"] = vault.kdf.m;
  kdf["t"] = vault.kdf.t;
  kdf["p"] = vault.kdf.p;
  Json wrapped = Json::object();
  wrapped["nonce"] = to_text(vault.wrapped_vmk.nonce);
  wrapped["ct"] = to_text(vault.wrapped_vmk.ct);
  wrapped["tag"] = to_text(vault.wrapped_vmk.tag);
  Json record = Json::object();
  record["kdf"] = std::move(kdf);
  record["wrappedVmk"] = std::move(wrapped);
  record["log"] = log_to_json(vault.log);
  record["data"] = to_text(vault.data);
  return record;
}

void append_log(VaultExtern& vault, std::string_view operation) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // Timestamps are whole seconds: the millisecond count is divided by 1000 and truncated, so
  // 1234567 ms becomes 1234.
  vault.log.push_back({static_cast<std::uint64_t>(millis / 1000), std::string(operation)});
}

}  // namespace quillory::vault
