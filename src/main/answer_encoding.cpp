#include "answer_encoding.hpp"

#include <exception>

namespace quillory::host {

Result<std::string> encode_answer(const Json& answer) {
  try {
    return answer.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  } catch (const std::exception&) {
    return fail("The host could not encode its answer");
  }
}

std::string valid_utf8(const std::string& text) {
  // A JSON string round trip applies the same replacement as the answers get.
  const Result<std::string> quoted = encode_answer(Json(text));
  if (!quoted.ok()) return "The host could not encode its answer";
  return Json::parse(*quoted).get<std::string>();
}

}  // namespace quillory::host
