// The vault core's JavaScript face, added to the module object. Payloads are JSON texts as the
// core writes them (the record's field order is part of its format, so callers store the text's
// `vault` value as parsed); a failure throws an Error whose message is the core's text.
(function (module) {
  function unwrap(raw) {
    if (raw.charAt(0) === '1') return raw.slice(1);
    throw new Error(raw.slice(1));
  }
  var names = ['BuildVault', 'UnlockVault', 'CheckPassword', 'LockVault', 'GetWallets',
               'GetPubkey', 'ExportWallet', 'ImportWallet', 'RenameWallet', 'DeleteWallet',
               'FreeVaultKey', 'SealSecret', 'OpenSecret', 'GenerateKey', 'ValidateWalletKey'];
  names.forEach(function (name) {
    var raw = 'raw' + name;
    var api = name.charAt(0).toLowerCase() + name.slice(1);
    module[api] = function () {
      return unwrap(module[raw].apply(null, arguments));
    };
  });
})(Module);
