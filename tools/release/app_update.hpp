#pragma once

#include <string>
#include <vector>

namespace quillory::release {

// `quillory-release app-update`: signs a desktop package with minisign, its trusted comment
// binding the signature to the version, and lays out what the update server publishes:
//   <out>/morvex/updates/<package file name>, its .minisig, and latest.json.
// Prints the manifest's path; answers the process exit status.
int app_update(const std::vector<std::string>& arguments);

}  // namespace quillory::release
