// The secret core's JavaScript face, added to the module object. Every export is a raw function
// (`raw_name`) that answers the boundary's one envelope, {ok: true, value} or {ok: false, error}
// (common/boundary.hpp); `name` calls it and zeroes the stack the call used if it saw a secret.
// No export throws: an argument the bindings refuse before the C++ code runs (a wrong type) is
// answered as a failure envelope too.
// Vault payloads are JSON texts as the core writes them (the record's field order is part of
// its format, so callers store the text's `vault` value as parsed).
(function (module) {
  function exposed(raw, wipeStack) {
    return function () {
      // A throw out of the C++ code skips its stack pointer's restore; put it back.
      var top = typeof stackSave === "function" ? stackSave() : null;
      try {
        return module[raw].apply(null, arguments);
      } catch (error) {
        if (top !== null) stackRestore(top);
        return {
          ok: false,
          error: error instanceof Error ? error.message : String(error),
        };
      } finally {
        if (wipeStack) module.wipeFreeStack();
      }
    };
  }
  // Calls that see a secret (an argument, a result, or a key decrypted on the way). Zeroing the
  // free stack costs about a millisecond, so calls on public data alone are spared it.
  var secret = [
    "buildVault",
    "unlockVault",
    "checkPassword",
    "changePassword",
    "lockVault",
    "getWallets",
    "getPubkey",
    "exportWallet",
    "importWallet",
    "renameWallet",
    "deleteWallet",
    "freeVaultKey",
    "sealSecret",
    "openSecret",
    "signKeyproofV1",
    "generateKey",
    "validateWalletKey",
    "walletFromKey",
    "extended_key_info",
    "zprv_to_coil",
    "parse_wallet_keyfile",
    "shamir_split_coil",
    "shamir_combine_shares",
    "createAndSignTx",
    "createAndSignTxWithOptions",
    "signTxJam",
    "signTxJamSelected",
  ];
  var open = [
    "cheetah_pkh_b58",
    "cheetah_point_b58",
    "master_pubkey_to_zpub",
    "build_master_pubkey_export",
    "is_valid_pkh",
    "sig_file_to_hex",
    "verify_message",
    "verify_hash",
    "coreVersion",
    "toRawTxJam",
    "toWalletTxJam",
    "inspectTxJam",
    "rawTxSendRequest",
    "composeUnsignedTx",
    "verifySignedDraft",
    "verifyPartialSignedDraft",
    "merge_signed_tx",
    "maxSendAmount",
    "getMinNetworkFee",
    "getBaseFeePerWord",
    "compose_tx_v1_min_inputs",
    "compose_tx_v1_unsigned",
    "compose_tx_v1_recipient_address",
    "review_draft",
    "inspect_tx",
    "parsedTxInfo",
    "parsedTxSigningInputs",
    "parsedTxApplySignatures",
  ];
  secret.forEach(function (name) {
    module[name] = exposed("raw_" + name, true);
  });
  open.forEach(function (name) {
    module[name] = exposed("raw_" + name, false);
  });
})(Module);
