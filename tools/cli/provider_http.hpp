#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillory/result.hpp"

// HTTP to the provider for the wallet commands: POSTs that keep the accounts session's
// cookie between requests, refuse redirects and give up after 30 seconds.
namespace quillory::cli {

struct HttpAnswer {
  unsigned status = 0;
  std::string body;
  std::string content_type;
};

class ProviderHttp {
 public:
  explicit ProviderHttp(std::string base_url);
  ~ProviderHttp();
  ProviderHttp(const ProviderHttp&) = delete;
  ProviderHttp& operator=(const ProviderHttp&) = delete;

  const std::string& base_url() const { return base_url_; }

  // POSTs `json_body` to base URL + path; a bearer key is sent when given. Network failures
  // fail with "Network connection failed: " and the reason.
  Result<HttpAnswer> post(const std::string& path, const std::string& json_body,
                          const std::optional<std::string>& bearer = std::nullopt);

  // The same with any body, to any URL (`url` is absolute): the given headers replace the
  // defaults; "Content-Type" names the body's type.
  using Headers = std::vector<std::pair<std::string, std::string>>;
  Result<HttpAnswer> post_to(const std::string& url, const std::string& body,
                             const Headers& headers, const std::optional<std::string>& bearer);

 private:
  struct Session;
  std::string base_url_;
  std::unique_ptr<Session> session_;
};

}  // namespace quillory::cli
