# The wallet's own client-kit layer for the provider sign-in (kit.mjs / kit.node.cjs): a key
# object from 32 bytes, its public key and key hash, message signing and verification.
quillory_wasm_module(kit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp
  LIBS tx_types quillory_core)
