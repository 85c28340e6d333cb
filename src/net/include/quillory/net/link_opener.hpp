#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "quillory/net/completion.hpp"
#include "quillory/net/url_allow_list.hpp"

namespace quillory::net {

// Opens allowed links in the user's default browser. Like HttpBridge it belongs to the GLib
// main context that was the thread's default when it was made.
class LinkOpener {
 public:
  // Hands a URL to the desktop; answers null once the browser was asked, or the failure.
  using Launcher = std::function<void(const std::string& url, Completion done)>;

  // The default launcher asks GIO for the default handler of the URL's scheme.
  explicit LinkOpener(UrlAllowList allow_list, Launcher launcher = launch_default_browser);

  // {"url": text, "with": null or absent} -> null. A URL outside the allow-list fails without
  // launching anything; naming a program in "with" is refused.
  void open_url(const nlohmann::json& args, Completion done);

  static void launch_default_browser(const std::string& url, Completion done);

 private:
  Result<std::string> checked_url(const nlohmann::json& args) const;

  UrlAllowList allow_list_;
  Launcher launcher_;
};

}  // namespace quillory::net
