/*
 * Serves requests on the program's own scheme. One configured path goes to its route's answer
 * callback. Every other path is looked up in the embedded table, decompressed and returned with a
 * content type, a no-cache header and, for the entry document, the content security policy.
 * install_asset_scheme registers serve with a heap-held Scheme that WebKit deletes through the
 * destroy callback, and marks the scheme secure and CORS-enabled.
 */
#include "asset_scheme.hpp"

#include <libsoup/soup.h>

namespace quillory::host {

namespace {

// Holds the description by reference, so the description must outlive the web context that serves
// through it.
struct Scheme {
  const AppDescription& description;
  SchemeRoute route;
};

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& scheme = *static_cast<const Scheme*>(user_data);
  const AppDescription& description = scheme.description;
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Only an exact match goes to the route; any other path, such as the route's path with a
  // trailing slash, is served from the table.
  if (path != nullptr && path == scheme.route.path) return scheme.route.answer(request);
  const EmbeddedAsset* asset = find_asset(description.assets, path != nullptr ? path : "/");
  // find_asset falls back to the entry document, so a missing asset arises only when the table
  // lacks that document; a missing asset and a damaged one both finish as a not-found error.
  auto bytes = asset != nullptr ? decompress(*asset) : Result<std::string>(fail("no entry"));
  if (!bytes.ok()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, bytes.message().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const auto size = static_cast<gint64>(bytes->size());
  GBytes* body = g_bytes_new(bytes->data(), bytes->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  const std::string content_type(mime_type_for(asset->path));
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The header table replaces the response's own headers, so it carries the type as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  // Unknown paths resolve to the entry document too, so a request for /settings also gets the
  // policy header.
  if (asset->path == kEntryDocument) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                description.content_security_policy.c_str());
  }
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void install_asset_scheme(WebKitWebContext* context, const AppDescription& description,
                          SchemeRoute route) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve,
                                         new Scheme{description, std::move(route)},
                                         [](gpointer data) { delete static_cast<Scheme*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace quillory::host
