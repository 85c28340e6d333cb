/*
 * Turns an UpdateStatus into a JSON object with all five keys always present: version, total and
 * error become null when unset, while phase and downloaded are written as they are.
 */
#include "quillory/updates/update_state.hpp"

namespace quillory::updates {

nlohmann::json to_json(const UpdateStatus& status) {
  nlohmann::json out = nlohmann::json::object();
  out["phase"] = status.phase;
  out["version"] = status.version ? nlohmann::json(*status.version) : nlohmann::json();
  out["downloaded"] = status.downloaded;
  out["total"] = status.total ? nlohmann::json(*status.total) : nlohmann::json();
  out["error"] = status.error ? nlohmann::json(*status.error) : nlohmann::json();
  return out;
}

}  // namespace quillory::updates
