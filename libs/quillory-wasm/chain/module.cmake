quillory_wasm_module(quillory_chain_wasm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp
  LIBS quillory_chain)
