#pragma once

#include <glib.h>

#include <memory>
#include <string_view>

#include "quillory/net/url_allow_list.hpp"

namespace quillory::net::detail {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

// Parses an http(s) URL once; the allow-list check and the request both use this one result,
// so no two parsers can disagree about where a request goes.
Result<UriPtr> parse_http_uri(std::string_view url);
UrlParts parts_of(GUri* uri);

}  // namespace quillory::net::detail
