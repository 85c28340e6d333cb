#pragma once

#include <span>
#include <string>

#include "asset_table.hpp"
#include "quillory/result.hpp"

namespace quillory::host {

struct WindowDescription {
  std::string label = "main";
  std::string title = "Quillory";
  int width = 1120;
  int height = 780;
  int min_width = 800;
  int min_height = 640;
  double background_rgb[3] = {20 / 255.0, 20 / 255.0, 20 / 255.0};  // #141414
};

struct UpdaterSettings {
  std::string endpoint;  // update origin + "/morvex/updates/latest.json"
  std::string pubkey;    // minisign public key file as base64; empty = updates disabled
  bool require_signed_version = true;
  std::string windows_install_mode = "passive";
};

// The fixed application description, built once before any window exists.
struct AppDescription {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  WindowDescription window;
  std::string content_security_policy;
  UpdaterSettings updater;
  std::span<const EmbeddedAsset> assets;
};

Result<AppDescription> build_app_description(std::span<const EmbeddedAsset> assets);

}  // namespace quillory::host
