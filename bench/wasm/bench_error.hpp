// How the benchmark modules' loops stop on a bad request or a failed step: a JavaScript Error,
// which the driving script reports.
#pragma once

#include <emscripten/val.h>

#include <string>

namespace quillory::bench {

[[noreturn]] inline void throw_error(const std::string& message) {
  emscripten::val::global("Error").new_(message).throw_();
  __builtin_unreachable();
}

}  // namespace quillory::bench
