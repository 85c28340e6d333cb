# The custom-address search (quillory_vanity_wasm): one phrase search session per module
# instance, run by the interface's search worker. The multi-lane PBKDF2 uses SIMD128.
quillory_wasm_module(quillory_vanity_wasm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp ${CMAKE_CURRENT_LIST_DIR}/../common/boundary.cpp
  LIBS quillory_vanity quillory_keys quillory_chain quillory_core)
foreach(flavour es cjs)
  target_link_options(quillory_vanity_wasm_${flavour} PRIVATE -msimd128)
endforeach()
