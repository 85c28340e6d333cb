quillory_wasm_module(quillory_keys_wasm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp
  LIBS tx_types quillory_core)
