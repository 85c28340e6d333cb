#pragma once

#include <libsoup/soup.h>

#include <map>
#include <string>

#include "glib_support.hpp"

namespace quillory::net::detail {

// Cookies that servers set on requests made with credentials, kept in memory only for the
// life of the bridge. Each origin (scheme, host and port) has a jar of its own, so a cookie
// never reaches another origin, not even another port of the same host, which cookie rules
// alone would allow.
class CookieStore {
 public:
  // Adds the origin's cookies for this message's URL to its request headers.
  void attach(SoupMessage* message);
  // Keeps the cookies that the message's response sets.
  void keep(SoupMessage* message);

 private:
  SoupCookieJar* jar_for(GUri* uri);

  std::map<std::string, ObjectPtr<SoupCookieJar>> jars_;
};

}  // namespace quillory::net::detail
