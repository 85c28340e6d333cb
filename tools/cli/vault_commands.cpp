// quillory-cli vault: the vault record on the command line, for users whose interface cannot
// start and for checking the record format from outside. Passwords and keys are read from
// standard input, one per line, never from arguments (which other users can see).
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "command_group.hpp"
#include "quillory/atomic_file.hpp"
#include "quillory/vault/text.hpp"
#include "quillory/vault/vault.hpp"

namespace quillory::cli {

namespace {

namespace fs = std::filesystem;
using vault::Json;
using vault::VaultExtern;

constexpr const char* kUsage =
    "quillory-cli vault new FILE | unlock FILE | import FILE NICKNAME | export FILE NICKNAME |"
    " rename FILE OLD NEW | delete FILE NICKNAME | logs FILE\n"
    "  the password (and for import then the key) is read from standard input, one per line";

// One line of standard input without its line ending, grown in place so that no stray copy of
// the secret is left in freed memory. An empty line counts as missing: no vault is made with an
// empty password, and none can be opened with one.
Result<SecretString> read_secret_line(const char* what) {
  SecretString line;
  line.mutable_str().reserve(4096);
  int c = 0;
  while ((c = std::getchar()) != EOF && c != '\n')
    line.mutable_str().push_back(static_cast<char>(c));
  auto& text = line.mutable_str();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.empty()) return fail(std::string(what) + " missing on standard input");
  return line;
}

Result<VaultExtern> read_record(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return vault::parse_vault(text.str());
}

std::string vault_write_reason(const fs::path& target, const WriteFailure& failure) {
  if (failure.step == WriteFailure::Step::kExists) {
    return target.string() + " already exists; not overwriting it";
  }
  return "cannot write " + target.string() + ": " + std::strerror(failure.error_number);
}

Status write_record(const std::string& path, const VaultExtern& record, bool replace) {
  const std::string text = vault::to_std(vault::to_json(record).dump(2)) + "\n";
  return write_file_atomically(path, text, vault_write_reason, {.replace = replace});
}

void print(const Json& value) { std::cout << vault::to_std(value.dump(2)) << "\n"; }

int cmd_new(const std::string& path) {
  if (fs::exists(path)) return fail_with(path + " already exists; not overwriting it");
  auto password = read_secret_line("password");
  if (!password) return fail_with(password.message());
  auto built = vault::build_vault(*password);
  if (!built) return fail_with(built.message());
  (void)vault::free_vault_key(built->vault_key);
  auto written = write_record(path, built->vault, /*replace=*/false);
  return written ? 0 : fail_with(written.message());
}

// What one operation on an unlocked vault answers: the record to store and the output to show.
struct SessionResult {
  VaultExtern vault;
  Json output;
};
using SessionOp = std::function<Result<SessionResult>(vault::UnlockVaultPayload&)>;

// Unlocks the file's record, runs one operation and stores the record with both log entries
// (UNLOCK and the operation's). The handle dies with the process, as in a restart of the
// program, so no LOCK entry is written. The output is shown only once the record is written.
int run_session(const std::string& path, const SessionOp& op) {
  auto record = read_record(path);
  if (!record) return fail_with(record.message());
  auto password = read_secret_line("password");
  if (!password) return fail_with(password.message());
  auto unlocked = vault::unlock_vault(*password, std::move(*record));
  if (!unlocked) return fail_with(unlocked.message());
  auto result = op(*unlocked);
  (void)vault::free_vault_key(unlocked->vault_key);
  if (!result) return fail_with(result.message());
  auto written = write_record(path, result->vault, /*replace=*/true);
  if (!written) return fail_with(written.message());
  print(result->output);
  return 0;
}

Json summaries_output(const std::vector<vault::WalletSummary>& wallets) {
  Json list = Json::array();
  for (const auto& wallet : wallets) list.push_back(vault::to_json(wallet));
  Json out = Json::object();
  out["wallets"] = std::move(list);
  return out;
}

Json field_output(const char* name, Json value) {
  Json out = Json::object();
  out[name] = std::move(value);
  return out;
}

int cmd_unlock(const std::string& path) {
  return run_session(path, [](vault::UnlockVaultPayload& unlocked) -> Result<SessionResult> {
    return SessionResult{std::move(unlocked.vault), summaries_output(unlocked.wallets)};
  });
}

int cmd_import(const std::string& path, const std::string& nickname) {
  return run_session(path, [&](vault::UnlockVaultPayload& u) -> Result<SessionResult> {
    auto key_text = read_secret_line("key");
    if (!key_text) return key_text.error();
    auto imported = vault::import_wallet(std::move(u.vault), u.vault_key, nickname, *key_text);
    if (!imported) return imported.error();
    return SessionResult{std::move(imported->vault),
                         field_output("wallet", vault::to_json(imported->wallet))};
  });
}

int cmd_export(const std::string& path, const std::string& nickname) {
  return run_session(path, [&](vault::UnlockVaultPayload& u) -> Result<SessionResult> {
    auto exported = vault::export_wallet(std::move(u.vault), u.vault_key, nickname);
    if (!exported) return exported.error();
    return SessionResult{std::move(exported->vault), std::move(exported->wallet)};
  });
}

int cmd_rename(const std::string& path, const std::string& from, const std::string& to) {
  return run_session(path, [&](vault::UnlockVaultPayload& u) -> Result<SessionResult> {
    auto renamed = vault::rename_wallet(std::move(u.vault), u.vault_key, from, to);
    if (!renamed) return renamed.error();
    return SessionResult{std::move(renamed->vault),
                         field_output("wallet", vault::to_json(renamed->wallet))};
  });
}

int cmd_delete(const std::string& path, const std::string& nickname) {
  return run_session(path, [&](vault::UnlockVaultPayload& u) -> Result<SessionResult> {
    auto deleted = vault::delete_wallet(std::move(u.vault), u.vault_key, nickname);
    if (!deleted) return deleted.error();
    return SessionResult{std::move(deleted->vault), field_output("deleted", deleted->deleted)};
  });
}

int cmd_logs(const std::string& path) {
  auto record = read_record(path);
  if (!record) return fail_with(record.message());
  print(field_output("logs", vault::log_to_json(record->log)));
  return 0;
}

int run(const std::vector<std::string>& args) {
  const std::size_t n = args.size();
  const std::string command = n > 0 ? args[0] : "";
  if (command == "new" && n == 2) return cmd_new(args[1]);
  if (command == "unlock" && n == 2) return cmd_unlock(args[1]);
  if (command == "import" && n == 3) return cmd_import(args[1], args[2]);
  if (command == "export" && n == 3) return cmd_export(args[1], args[2]);
  if (command == "rename" && n == 4) return cmd_rename(args[1], args[2], args[3]);
  if (command == "delete" && n == 3) return cmd_delete(args[1], args[2]);
  if (command == "logs" && n == 2) return cmd_logs(args[1]);
  return usage_error(kUsage);
}

}  // namespace

CommandGroup vault_group() {
  return {"vault", "the encrypted vault record: new, unlock, import, export, rename, delete, logs",
          run};
}
}  // namespace quillory::cli
