// The interface's version, shown under About; it follows package.json (checked by a test).
export const APP_VERSION = "1.3.1";
