#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillory/result.hpp"
#include "quillory/updates/update_state.hpp"

namespace quillory::updates {

// The manifest entry of the running platform.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";

// Compares semantic versions (major.minor.patch, a pre-release sorts before its release);
// negative, zero or positive like strcmp. Text that is not a version answers an error.
Result<int> compare_versions(std::string_view left, std::string_view right);

// Reads the release manifest: no value when its version is not newer than `running_version`.
Result<std::optional<Release>> select_release(std::string_view manifest_text,
                                              std::string_view running_version);

// A release may be installed automatically only with updater protocol 1 and no manual install.
bool allows_automatic_install(const nlohmann::json& manifest);

// Packages come only from the update server, over https, below "/morvex/updates/".
bool is_trusted_download_url(std::string_view url, std::string_view update_origin);

}  // namespace quillory::updates
