/*
 * Fills the fixed application description from the release settings and the version, with the
 * content security policy built for the provider origin, and fails unless the embedded assets hold
 * the entry document.
 */
#include "app_description.hpp"

#include "csp.hpp"
#include "quillory/release_settings.hpp"
#include "quillory/version.hpp"

namespace quillory::host {

Result<AppDescription> build_app_description(std::span<const EmbeddedAsset> assets) {
  AppDescription description;
  description.product_name = release::kProductName;
  description.version = version();
  description.identifier = release::kAppIdentifier;
  description.package_name = release::kPackageName;
  description.content_security_policy = content_security_policy(release::kProviderOrigin);
  description.updater.endpoint =
      std::string(release::kUpdateOrigin) + "/morvex/updates/latest.json";
  description.updater.pubkey = release::kUpdaterPubkey;
  description.assets = assets;
  const EmbeddedAsset* entry = find_asset(assets, kEntryDocument);
  // The path is compared too, so only an asset whose path is exactly kEntryDocument counts as the
  // entry.
  if (entry == nullptr || entry->path != kEntryDocument) {
    return fail("the embedded interface has no entry document");
  }
  return description;
}

}  // namespace quillory::host
