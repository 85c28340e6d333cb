#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "quillory/net/completion.hpp"

namespace quillory::net::detail {

struct ObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// An owned reference to a GObject.
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Takes an extra reference to `object`.
template <class T>
ObjectPtr<T> retain(T* object) {
  return ObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// The message of a GError, which is then freed.
std::string take_message(GError* error);

// The text with every invalid UTF-8 sequence replaced by U+FFFD; null gives the empty text.
std::string valid_utf8(const char* text);

// Delivers `answer` to `done` from an idle callback on `context`.
void post(GMainContext* context, Completion done, Result<nlohmann::json> answer);

}  // namespace quillory::net::detail
