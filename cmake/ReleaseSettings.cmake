# Release settings: compiled in, set as cache variables, gathered into one generated header.
# The default build points the provider at the local devnet so that a fresh checkout gives a
# working wallet; a release build overrides these on the cmake command line.
set(QUILLORY_PROVIDER_ORIGIN "http://127.0.0.1:27100" CACHE STRING "Provider origin")
set(QUILLORY_RPC_V0_PATH "/rpc/v0" CACHE STRING "JSON-RPC v0 path on the provider")
set(QUILLORY_RPC_V1_PATH "/rpc/v1" CACHE STRING "JSON-RPC v1 path on the provider")
set(QUILLORY_UPDATE_ORIGIN "https://updates.quillory.io" CACHE STRING "Update server origin")
set(QUILLORY_UPDATER_PUBKEY "" CACHE STRING "Updater minisign key (base64); empty disables updates")
set(QUILLORY_FIRMWARE_RELEASE_PATH "/quillory/updates" CACHE STRING "Firmware release path")
set(QUILLORY_EXPLORER_ORIGIN "https://basescan.org" CACHE STRING "Base block explorer origin")
set(QUILLORY_SOURCE_SITE_ORIGIN "https://github.com" CACHE STRING "Public source-hosting origin")
set(QUILLORY_PRODUCT_SITE_ORIGIN "https://quillory.io" CACHE STRING "Product web site origin")
set(QUILLORY_MAKER_SITE_ORIGIN "https://vorn.io" CACHE STRING "Maker web site origin")
set(QUILLORY_ACCOUNT_SITE_ORIGIN "https://account.quillory.io" CACHE STRING "Account site origin")
set(QUILLORY_BRIDGE_LOCK_ROOT "" CACHE STRING "Bridge deposit lock root (base58)")

set(QUILLORY_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/release_settings.hpp.in
               ${QUILLORY_GENERATED_DIR}/quillory/release_settings.hpp @ONLY)
add_library(quillory_release_settings INTERFACE)
target_include_directories(quillory_release_settings INTERFACE ${QUILLORY_GENERATED_DIR})
quillory_layer(settings quillory_release_settings)

# The interface reads the provider's addresses from the same cache variables: the UI build turns
# this file into compile-time constants (ui/vite.config.ts). The chain explorer defaults to the
# provider's own explorer pages.
set(QUILLORY_CHAIN_EXPLORER_URL "${QUILLORY_PROVIDER_ORIGIN}" CACHE STRING "Nockchain explorer base URL")
configure_file(${CMAKE_CURRENT_LIST_DIR}/release_settings.json.in
               ${QUILLORY_GENERATED_DIR}/release_settings.json @ONLY)
