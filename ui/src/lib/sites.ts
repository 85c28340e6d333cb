// The maker's pages a screen links to; deployment settings like the provider's addresses.
const release =
  typeof __QUILLORY_RELEASE__ === "undefined"
    ? undefined
    : __QUILLORY_RELEASE__;

export const PRIVACY_URL = release?.privacyUrl ?? "";
export const TERMS_URL = release?.termsUrl ?? "";
