#include <string>

#include "quillory/net/url_allow_list.hpp"
#include "quillory/release_settings.hpp"

namespace quillory::net {

Result<UrlAllowList> bridge_allow_list() {
  namespace r = release;
  return UrlAllowList::from_patterns({
      std::string(r::kProviderOrigin) + "/**",
      std::string(r::kUpdateOrigin) + r::kFirmwareReleasePath + "/**",
  });
}

Result<UrlAllowList> opener_allow_list() {
  namespace r = release;
  return UrlAllowList::from_patterns({
      std::string(r::kProviderOrigin) + "/**",
      std::string(r::kExplorerOrigin) + "/**",
      std::string(r::kSourceSiteOrigin) + "/**",
      std::string(r::kProductSiteOrigin) + "/**",
      std::string(r::kMakerSiteOrigin) + "/**",
      std::string(r::kAccountSiteOrigin) + "/manual/**",
  });
}

}  // namespace quillory::net
