#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::net {

// The parts of an http(s) URL that decide where a request goes, normalised: lower-case
// scheme and host, the effective port (default ports filled in), the path with dot segments
// removed and percent-escapes kept.
struct UrlParts {
  std::string scheme;
  std::string host;
  int port = 0;
  std::string path;
};

// Parses an absolute http or https URL. URLs carrying user information
// ("https://name@host/") are refused: they are never needed here and are the classic way
// of dressing one host up as another.
Result<UrlParts> parse_http_url(std::string_view url);

// A list of URL patterns, each an origin followed by a path; a path ending in "**" matches
// any remainder ("https://host/**" allows the whole site, "https://host/manual/**" only what
// lies under /manual/). A URL is allowed when scheme, host and port equal a pattern's and its
// path matches.
class UrlAllowList {
 public:
  static Result<UrlAllowList> from_patterns(const std::vector<std::string>& patterns);

  bool allows(std::string_view url) const;
  bool allows(const UrlParts& url) const;

 private:
  struct Pattern {
    UrlParts origin;
    bool prefix = false;  // path is a prefix (the pattern ended in "**")
  };
  std::vector<Pattern> patterns_;
};

// The release's lists: the HTTP bridge may reach the provider and the firmware release files;
// the link opener may open the provider, explorer, source, product and maker sites and the
// account site's manual.
Result<UrlAllowList> bridge_allow_list();
Result<UrlAllowList> opener_allow_list();

}  // namespace quillory::net
