#include "command_wipe.hpp"

#include <algorithm>
#include <string_view>

namespace quillory::host {

namespace {

// Appends to a secret buffer without leaving the old contents behind when it must grow: the
// bigger buffer is a fresh one and the old one is zeroed as it goes. Capacity doubles, so a
// large body costs a linear amount of copying.
void append_wiped(SecretString& text, std::string_view more) {
  std::string& buffer = text.mutable_str();
  if (buffer.size() + more.size() > buffer.capacity()) {
    SecretString grown;
    grown.mutable_str().reserve(std::max(buffer.size() + more.size(), 2 * buffer.capacity()));
    grown.mutable_str().append(buffer);
    text = std::move(grown);
  }
  text.mutable_str().append(more);
}

template <class Number>
void zero_number(Json& value) {
  if (auto* number = value.get_ptr<Number*>()) *number = Number{};
}

}  // namespace

std::optional<SecretString> read_wiped(GInputStream* stream, std::size_t limit,
                                       std::span<char> chunk) {
  SecretString body;
  gssize read = 0;
  while (body.str().size() <= limit &&
         (read = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr)) > 0)
    append_wiped(body, std::string_view(chunk.data(), static_cast<std::size_t>(read)));
  secure_zero(chunk.data(), chunk.size());
  if (read < 0 || body.str().size() > limit) return std::nullopt;
  return body;
}

void wipe_json(Json& value) noexcept {
  if (auto* text = value.get_ptr<Json::string_t*>()) {
    secure_zero(text->data(), text->capacity());
    text->clear();
  } else if (auto* bytes = value.get_ptr<Json::binary_t*>()) {
    secure_zero(bytes->data(), bytes->capacity());
    bytes->clear();
  } else if (auto* items = value.get_ptr<Json::array_t*>()) {
    for (Json& item : *items) wipe_json(item);
  } else if (auto* members = value.get_ptr<Json::object_t*>()) {
    for (auto& member : *members) wipe_json(member.second);
  } else {
    zero_number<Json::number_integer_t>(value);
    zero_number<Json::number_unsigned_t>(value);
    zero_number<Json::number_float_t>(value);
  }
}

}  // namespace quillory::host
