#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host_state.hpp"
#include "quillory/updates/updater.hpp"

namespace quillory::host {

// The updater of this program with its platform facility, configured from the release
// settings. Two environment variables exist for the tests and nothing else reads them:
// QUILLORY_UPDATE_CA_FILE (the test release server's authority) and
// QUILLORY_UPDATE_INSTALL_ROOT (a scratch dpkg root instead of the system).
struct UpdateService {
  std::unique_ptr<updates::UpdateFacility> facility;
  std::unique_ptr<updates::Updater> updater;
};

std::unique_ptr<UpdateService> make_update_service(AppUpdates& state, HardwareState& hardware,
                                                   std::vector<std::string> arguments);

}  // namespace quillory::host
