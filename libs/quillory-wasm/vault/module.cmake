# The vault core as a WebAssembly module (vault.mjs for the web view, vault.node.cjs for Node).
quillory_wasm_module(vault
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp
  LIBS vault_core tx_types)
foreach(flavour es cjs)
  target_link_options(vault_${flavour} PRIVATE --post-js ${CMAKE_CURRENT_LIST_DIR}/api.js)
  set_property(TARGET vault_${flavour} APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_CURRENT_LIST_DIR}/api.js)
endforeach()
