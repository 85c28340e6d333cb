#include "cookie_store.hpp"

#include "http_uri.hpp"

namespace quillory::net::detail {

SoupCookieJar* CookieStore::jar_for(GUri* uri) {
  const UrlParts parts = parts_of(uri);
  ObjectPtr<SoupCookieJar>& jar =
      jars_[parts.scheme + "://" + parts.host + ":" + std::to_string(parts.port)];
  if (!jar) jar.reset(soup_cookie_jar_new());
  return jar.get();
}

void CookieStore::attach(SoupMessage* message) {
  GUri* uri = soup_message_get_uri(message);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  soup_message_headers_remove(headers, "Cookie");
  char* cookies = soup_cookie_jar_get_cookies(jar_for(uri), uri, TRUE);
  if (cookies != nullptr) soup_message_headers_replace(headers, "Cookie", cookies);
  g_free(cookies);
}

void CookieStore::keep(SoupMessage* message) {
  GUri* uri = soup_message_get_uri(message);
  SoupCookieJar* jar = jar_for(uri);
  GSList* cookies = soup_cookies_from_response(message);
  // The jar takes each cookie over; the request's own URL is its first party, as the jar
  // serves that origin alone.
  for (GSList* item = cookies; item != nullptr; item = item->next) {
    soup_cookie_jar_add_cookie_full(jar, static_cast<SoupCookie*>(item->data), uri, uri);
  }
  g_slist_free(cookies);
}

}  // namespace quillory::net::detail
