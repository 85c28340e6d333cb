/*
 * Keeps the one table of which host commands a page may call, and answers questions against it.
 * may_call looks the command up and checks the page address against the grant's callers.
 * is_app_page is a plain prefix test on the address, and ungranted lists registered commands the
 * table leaves out.
 */
#include "command_permissions.hpp"

#include <algorithm>

namespace quillory::host {

namespace {

constexpr std::string_view kAppPagePrefix = "quillory://app/";

const CommandGrant* grant_of(std::string_view command) {
  const auto& grants = command_grants();
  // A linear search by exact name; with duplicate names the first entry would decide.
  const auto found = std::find_if(grants.begin(), grants.end(), [command](const CommandGrant& g) {
    return g.command == command;
  });
  return found == grants.end() ? nullptr : &*found;
}

}  // namespace

const std::vector<CommandGrant>& command_grants() {
  static const std::vector<CommandGrant> kGrants = {
      // wallet file
      {"desktop_storage_get", Callers::AppPages},
      {"desktop_storage_set", Callers::AppPages},
      {"desktop_storage_remove", Callers::AppPages},
      {"desktop_storage_clear", Callers::AppPages},
      // application updates
      {"desktop_update_status", Callers::AppPages},
      {"desktop_update_check", Callers::AppPages},
      {"desktop_update_install", Callers::AppPages},
      // signing device
      {"hardware_protect_update", Callers::AppPages},
      {"hardware_devices", Callers::AppPages},
      {"hardware_open", Callers::AppPages},
      {"hardware_read", Callers::AppPages},
      {"hardware_write", Callers::AppPages},
      {"hardware_close", Callers::AppPages},
      // HTTP bridge (bounded further by its URL allow-list)
      {"plugin:http|fetch", Callers::AppPages},
      {"plugin:http|fetch_send", Callers::AppPages},
      {"plugin:http|fetch_read_body", Callers::AppPages},
      {"plugin:http|fetch_cancel", Callers::AppPages},
      {"plugin:http|fetch_cancel_body", Callers::AppPages},
      // link opener (bounded further by its URL allow-list)
      {"plugin:opener|open_url", Callers::AppPages},
  };
  return kGrants;
}

bool is_app_page(std::string_view uri) {
  return uri.substr(0, kAppPagePrefix.size()) == kAppPagePrefix;
}

bool may_call(std::string_view command, std::string_view page_uri) {
  const CommandGrant* grant = grant_of(command);
  // An unlisted command is refused for any page.
  if (grant == nullptr) return false;
  switch (grant->callers) {
    case Callers::AppPages:
      return is_app_page(page_uri);
  }
  return false;
}

// Order follows `registered`; an empty result means every registered command has a grant.
std::vector<std::string> ungranted(const std::vector<std::string>& registered) {
  std::vector<std::string> missing;
  for (const std::string& name : registered) {
    if (grant_of(name) == nullptr) missing.push_back(name);
  }
  return missing;
}

}  // namespace quillory::host
