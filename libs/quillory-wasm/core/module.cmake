# The secret core (quillory_core_wasm.mjs / .node.cjs): everything in the interface that touches
# a secret (the vault, keys, the Keyproof login signature, payments) in one module with one heap, behind
# one failure convention and one JavaScript face (api.js).
set(core_dir ${CMAKE_CURRENT_SOURCE_DIR})
quillory_wasm_module(quillory_core_wasm
  SOURCES ${core_dir}/core/bindings.cpp ${core_dir}/keys/bindings.cpp
          ${core_dir}/vault/bindings.cpp ${core_dir}/tx/bindings.cpp
          ${core_dir}/tx/send_request.cpp
          ${core_dir}/tx/signing.cpp ${core_dir}/tx/compose.cpp
          ${core_dir}/common/boundary.cpp
  LIBS quillory_vault quillory_tx quillory_keys quillory_chain quillory_core)
foreach(flavour es cjs)
  target_link_options(quillory_core_wasm_${flavour} PRIVATE --post-js ${core_dir}/core/api.js)
  set_property(TARGET quillory_core_wasm_${flavour} APPEND PROPERTY LINK_DEPENDS
               ${core_dir}/core/api.js)
endforeach()
