#pragma once

#include <memory>
#include <optional>
#include <string>

#include "quillory/result.hpp"

// HTTP to the provider for the wallet commands: JSON POSTs that keep the accounts session's
// cookie between requests, refuse redirects and give up after 30 seconds.
namespace quillory::cli {

struct HttpAnswer {
  unsigned status = 0;
  std::string body;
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

 private:
  struct Session;
  std::string base_url_;
  std::unique_ptr<Session> session_;
};

}  // namespace quillory::cli
