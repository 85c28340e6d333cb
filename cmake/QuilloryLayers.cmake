# The library graph (docs/ARCHITECTURE.md): every project target belongs to one layer, and a
# layer may use only the layers listed for it. Configuration fails when a target links a library
# its layer may not use; the `layer_includes` test does the same for #include lines.
#
#   core ← chain ← keys ← vault ← tools
#                  keys ← tx ← tools   (the transaction engine, beside the vault)
#   core ← host ← tools            (keys never reach the host)
#   settings ← host, tools         (the release settings)
#
# `tools` (the WebAssembly bindings, the CLI, the devnet, tests and benchmarks) may use every
# layer and is never used by one.

set(QUILLORY_LAYERS core chain keys vault tx settings host tools)
set(QUILLORY_LAYER_USES_core core)
set(QUILLORY_LAYER_USES_chain core chain)
set(QUILLORY_LAYER_USES_keys core chain keys)
set(QUILLORY_LAYER_USES_vault core chain keys vault)
set(QUILLORY_LAYER_USES_tx core chain keys tx)
set(QUILLORY_LAYER_USES_settings settings)
set(QUILLORY_LAYER_USES_host core settings host)
set(QUILLORY_LAYER_USES_tools ${QUILLORY_LAYERS})

# The public header folder (under include/quillory/) of each layer's libraries; headers directly
# in include/quillory/ are the core's.
set(QUILLORY_LAYER_HEADERS_chain chain)
set(QUILLORY_LAYER_HEADERS_keys keys)
set(QUILLORY_LAYER_HEADERS_vault vault)
set(QUILLORY_LAYER_HEADERS_tx tx)
set(QUILLORY_LAYER_HEADERS_host storage net updates)

# The source folders whose includes the `layer_includes` test reads, and their layer.
set(QUILLORY_LAYER_FOLDERS libs/quillory-core=core libs/quillory-chain=chain
    libs/quillory-keys=keys libs/quillory-vault=vault libs/quillory-tx=tx src/storage=host src/net=host
    src/updates=host src/main=host)

if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# quillory_layer(layer targets...): puts the targets in a layer.
function(quillory_layer layer)
  if(NOT layer IN_LIST QUILLORY_LAYERS)
    message(FATAL_ERROR "quillory_layer: unknown layer '${layer}' (one of ${QUILLORY_LAYERS})")
  endif()
  foreach(target ${ARGN})
    set_property(TARGET ${target} PROPERTY QUILLORY_LAYER ${layer})
    set_property(GLOBAL APPEND PROPERTY QUILLORY_LAYERED_TARGETS ${target})
  endforeach()
endfunction()

# The project targets a target links, directly or through its interface; imported (outside)
# libraries and generator expressions other than $<LINK_ONLY:...> are not the graph's business.
function(_quillory_linked_targets target out)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(found)
  foreach(item IN LISTS direct interface)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^\\$<" OR NOT TARGET ${item})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      list(APPEND found ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Run once every target exists: each layered target links only what its layer may use, and
# links no project target that has no layer.
function(quillory_check_layers)
  get_property(targets GLOBAL PROPERTY QUILLORY_LAYERED_TARGETS)
  set(faults)
  foreach(target ${targets})
    get_target_property(layer ${target} QUILLORY_LAYER)
    _quillory_linked_targets(${target} linked)
    foreach(used ${linked})
      get_target_property(used_layer ${used} QUILLORY_LAYER)
      if(NOT used_layer)
        list(APPEND faults "${target} (${layer}) links ${used}, which has no layer")
      elseif(NOT used_layer IN_LIST QUILLORY_LAYER_USES_${layer})
        string(REPLACE ";" " " allowed "${QUILLORY_LAYER_USES_${layer}}")
        set(fault "${target} (${layer}) links ${used} (${used_layer}),")
        list(APPEND faults "${fault} but ${layer} may use only: ${allowed}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The library graph is broken (see docs/ARCHITECTURE.md):\n  ${text}")
  endif()
endfunction()
