// The secret core's JavaScript face, added to the module object. Every export is a raw function
// (`raw_name`) that returns its value or an Error object; `name` calls it, zeroes the stack the
// call used, and throws the Error only then, when every C++ object of the call is gone.
// Vault payloads are JSON texts as the core writes them (the record's field order is part of
// its format, so callers store the text's `vault` value as parsed).
(function (module) {
  function exposed(raw) {
    return function () {
      var result;
      try {
        result = module[raw].apply(null, arguments);
      } finally {
        module.wipeFreeStack();
      }
      if (result instanceof Error) throw result;
      return result;
    };
  }
  var names = [
    // vault
    'buildVault', 'unlockVault', 'checkPassword', 'lockVault', 'getWallets', 'getPubkey',
    'exportWallet', 'importWallet', 'renameWallet', 'deleteWallet', 'freeVaultKey',
    'sealSecret', 'openSecret', 'signKeyproofV1',
    // keys
    'generateKey', 'validateWalletKey', 'walletFromKey', 'extended_key_info', 'zprv_to_coil',
    'parse_wallet_keyfile', 'cheetah_pkh_b58', 'cheetahPkhB58', 'cheetah_point_b58',
    'master_pubkey_to_zpub', 'build_master_pubkey_export', 'is_valid_pkh', 'sig_file_to_hex',
    'verify_message', 'verify_hash', 'shamir_split_coil', 'shamir_combine_shares', 'benchmark',
    // the module itself
    'coreVersion'];
  names.forEach(function (name) {
    module[name] = exposed('raw_' + name);
  });
})(Module);
