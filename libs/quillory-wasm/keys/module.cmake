quillory_wasm_module(quillory_keys_wasm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp
  LIBS tx_types quillory_core)

# This module is the first to bring the chain library into WebAssembly, where size_t is 32 bits:
# a few index conversions in its noun and jam code (headers included) still warn there
# (-Wshorten-64-to-32), which would stop the CI build. Silenced for the library and whatever
# includes its headers, in WebAssembly builds only, until those conversions are explicit.
target_compile_options(tx_types PUBLIC -Wno-shorten-64-to-32)
