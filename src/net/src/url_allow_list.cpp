#include "quillory/net/url_allow_list.hpp"

#include <algorithm>

#include "http_uri.hpp"

namespace quillory::net {
namespace {

std::string ascii_lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(g_ascii_tolower(c)); });
  return text;
}

bool contains_ignoring_case(const std::string& text, std::string_view needle) {
  return ascii_lower(text).find(needle) != std::string::npos;
}

// Escaped or back slashes let a server that decodes before resolving climb out of a prefix.
bool has_hidden_separator(const std::string& path) {
  return path.find('\\') != std::string::npos || contains_ignoring_case(path, "%2f") ||
         contains_ignoring_case(path, "%5c");
}

// Prefix matching compares raw text: the pattern path "/a/" allows "/a/b" but not "/a" or "/ab".
bool path_matches(const std::string& path, const std::string& pattern_path, bool prefix) {
  if (!prefix) return path == pattern_path;
  return path.compare(0, pattern_path.size(), pattern_path) == 0;
}

}  // namespace

namespace detail {

Result<UriPtr> parse_http_uri(std::string_view url) {
  const std::string text(url);
  GError* error = nullptr;
  // Scheme normalisation fills in default ports and removes dot segments (escaped ones too).
  constexpr auto kFlags =
      static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE);
  UriPtr uri(g_uri_parse(text.c_str(), kFlags, &error));
  if (!uri) {
    std::string reason = error->message;
    g_error_free(error);
    return fail("Invalid URL " + text + ": " + reason);
  }
  const std::string scheme = ascii_lower(g_uri_get_scheme(uri.get()));
  if (scheme != "http" && scheme != "https") {
    return fail("Invalid URL " + text + ": only http and https are supported");
  }
  if (g_uri_get_userinfo(uri.get()) != nullptr) {
    return fail("Invalid URL " + text + ": user information is not allowed");
  }
  const char* host = g_uri_get_host(uri.get());
  if (host == nullptr || *host == '\0') return fail("Invalid URL " + text + ": no host");
  return uri;
}

UrlParts parts_of(GUri* uri) {
  UrlParts parts;
  parts.scheme = ascii_lower(g_uri_get_scheme(uri));
  parts.host = ascii_lower(g_uri_get_host(uri));
  parts.port = g_uri_get_port(uri);
  parts.path = g_uri_get_path(uri);
  if (parts.path.empty()) parts.path = "/";
  return parts;
}

}  // namespace detail

Result<UrlParts> parse_http_url(std::string_view url) {
  Result<detail::UriPtr> uri = detail::parse_http_uri(url);
  if (!uri.ok()) return uri.error();
  return detail::parts_of(uri->get());
}

Result<UrlAllowList> UrlAllowList::from_patterns(const std::vector<std::string>& patterns) {
  UrlAllowList list;
  for (const std::string& pattern : patterns) {
    std::string text = pattern;
    Pattern parsed;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "**") == 0) {
      parsed.prefix = true;
      text.resize(text.size() - 2);
    }
    Result<UrlParts> origin = parse_http_url(text);
    if (!origin.ok()) return fail("Invalid URL pattern " + pattern + ": " + origin.message());
    // parts_of never gives an empty path, so back() always has a character to read.
    if (parsed.prefix && origin->path.back() != '/') {
      return fail("Invalid URL pattern " + pattern + ": \"**\" must follow a \"/\"");
    }
    parsed.origin = std::move(*origin);
    list.patterns_.push_back(std::move(parsed));
  }
  return list;
}

bool UrlAllowList::allows(std::string_view url) const {
  Result<UrlParts> parts = parse_http_url(url);
  return parts.ok() && allows(*parts);
}

bool UrlAllowList::allows(const UrlParts& url) const {
  // A backslash or an encoded slash anywhere in the path fails every pattern, exact ones included.
  if (has_hidden_separator(url.path)) return false;
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const Pattern& pattern) {
    const UrlParts& origin = pattern.origin;
    return origin.scheme == url.scheme && origin.host == url.host && origin.port == url.port &&
           path_matches(url.path, origin.path, pattern.prefix);
  });
}

}  // namespace quillory::net
