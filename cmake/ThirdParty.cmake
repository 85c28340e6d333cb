# The outside libraries the core layers use, defined once for both targets.

# nlohmann-json, header-only, from the distribution. The WebAssembly toolchain's sysroot hides
# /usr, and adding /usr/include itself would shadow Emscripten's libc, so there only its own
# folder is exposed, through a link in the build tree.
if(EMSCRIPTEN)
  find_path(QUILLORY_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            REQUIRED)
  set(nlohmann_shim ${CMAKE_BINARY_DIR}/nlohmann-json-include)
  file(MAKE_DIRECTORY ${nlohmann_shim})
  file(CREATE_LINK ${QUILLORY_NLOHMANN_DIR}/nlohmann ${nlohmann_shim}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_shim})
else()
  find_package(nlohmann_json 3.10 REQUIRED)
endif()

# libsodium: the WebAssembly build comes from scripts/build-libsodium-wasm.sh; natively the
# distribution's static archive, because the Argon2 routine that takes a lane count is not
# exported by the shared library.
if(EMSCRIPTEN)
  set(QUILLORY_WASM_LIBSODIUM_DIR ${CMAKE_SOURCE_DIR}/build/wasm-deps/libsodium
      CACHE PATH "Prefix of libsodium built for WebAssembly")
  if(NOT EXISTS ${QUILLORY_WASM_LIBSODIUM_DIR}/lib/libsodium.a)
    message(FATAL_ERROR "libsodium for WebAssembly is missing in ${QUILLORY_WASM_LIBSODIUM_DIR}: "
                        "run scripts/build-libsodium-wasm.sh first")
  endif()
  add_library(quillory_sodium STATIC IMPORTED)
  set_target_properties(quillory_sodium PROPERTIES
    IMPORTED_LOCATION ${QUILLORY_WASM_LIBSODIUM_DIR}/lib/libsodium.a
    INTERFACE_INCLUDE_DIRECTORIES ${QUILLORY_WASM_LIBSODIUM_DIR}/include)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED libsodium)
  find_library(QUILLORY_SODIUM_STATIC NAMES libsodium.a HINTS ${SODIUM_LIBRARY_DIRS} REQUIRED)
  add_library(quillory_sodium STATIC IMPORTED)
  set_target_properties(quillory_sodium PROPERTIES
    IMPORTED_LOCATION ${QUILLORY_SODIUM_STATIC}
    INTERFACE_INCLUDE_DIRECTORIES "${SODIUM_INCLUDE_DIRS}")
endif()
