#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quillory/updates/updater.hpp"

namespace quillory::updates {

struct SystemFacilityConfig {
  std::string manifest_url;
  std::string running_version;
  // Trust anchors of the update server: empty for the system's; a file of CA certificates
  // otherwise (the tests' own authority).
  std::string ca_file;
  // Empty installs into the system through polkit (pkexec dpkg -i); a folder installs into
  // that dpkg root without privileges (a scratch root for tests).
  std::string install_root;
  std::vector<std::string> arguments;  // passed again to the restarted program
};

// The updater facility of this host: libsoup for the manifest and the package, dpkg for the
// installation (which replaces each file by rename, so a failure leaves the old program
// runnable), and exec of the installed program for the restart.
std::unique_ptr<UpdateFacility> make_system_facility(SystemFacilityConfig config);

}  // namespace quillory::updates
