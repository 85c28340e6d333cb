/*
 * Builds the updater and its platform facility from the release constants, the two test
 * environment variables and the given arguments. The updater is handed the facility by reference,
 * and facility is declared before updater in UpdateService, so the facility is destroyed after the
 * updater.
 */
#include "update_service.hpp"

#include <cstdlib>

#include "quillory/release_settings.hpp"
#include "quillory/updates/package_cache.hpp"
#include "quillory/updates/system_facility.hpp"

namespace quillory::host {
namespace {

std::string environment(const char* name) {
  // An unset variable reads as empty, the same as one set to an empty value.
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::unique_ptr<UpdateService> make_update_service(AppUpdates& state, HardwareState& hardware,
                                                   std::vector<std::string> arguments) {
  auto service = std::make_unique<UpdateService>();
  updates::SystemFacilityConfig facility;
  // The manifest address is the release origin followed by a fixed path.
  facility.manifest_url = std::string(release::kUpdateOrigin) + "/morvex/updates/latest.json";
  facility.running_version = release::kVersion;
  facility.ca_file = environment("QUILLORY_UPDATE_CA_FILE");
  facility.install_root = environment("QUILLORY_UPDATE_INSTALL_ROOT");
  facility.arguments = std::move(arguments);
  service->facility = updates::make_system_facility(std::move(facility));

  updates::UpdaterConfig config{release::kUpdaterPubkey, release::kUpdateOrigin,
                                updates::package_cache_path};
  service->updater = std::make_unique<updates::Updater>(state, hardware.update_in_progress,
                                                        std::move(config), *service->facility);
  return service;
}

}  // namespace quillory::host
