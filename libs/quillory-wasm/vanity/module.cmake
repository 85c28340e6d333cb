# The custom-address search (quillory_vanity_wasm): one phrase search session per module
# instance, run by the interface's search worker. The multi-lane PBKDF2 uses SIMD128.
quillory_wasm_module(quillory_vanity_wasm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings.cpp ${CMAKE_CURRENT_LIST_DIR}/../common/boundary.cpp
  LIBS quillory_vanity quillory_keys quillory_chain quillory_core)
foreach(flavour es cjs)
  target_link_options(quillory_vanity_wasm_${flavour} PRIVATE -msimd128)
endforeach()

# The GPU search's constants and generator table, written at build time from the core's own
# definitions by a small tool (run under Node, as every program of this build) and shipped by
# the interface build from build/wasm-dist/vanity-gpu.
set(QUILLORY_GPU_ASSETS_OUT ${QUILLORY_WASM_OUT}/vanity-gpu)
add_executable(quillory_gpu_assets ${CMAKE_CURRENT_LIST_DIR}/gpu_assets.cpp)
target_link_libraries(quillory_gpu_assets PRIVATE quillory_chain quillory_core)
target_link_options(quillory_gpu_assets PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sSINGLE_FILE=1)
quillory_warnings(quillory_gpu_assets)
add_custom_command(
  OUTPUT ${QUILLORY_GPU_ASSETS_OUT}/constants.wgsl ${QUILLORY_GPU_ASSETS_OUT}/generator-table.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLORY_GPU_ASSETS_OUT}
  COMMAND quillory_gpu_assets ${QUILLORY_GPU_ASSETS_OUT}
  DEPENDS quillory_gpu_assets
  COMMENT "Writing the GPU search's constants and generator table")
add_custom_target(quillory_vanity_gpu_assets ALL
  DEPENDS ${QUILLORY_GPU_ASSETS_OUT}/constants.wgsl ${QUILLORY_GPU_ASSETS_OUT}/generator-table.bin)
