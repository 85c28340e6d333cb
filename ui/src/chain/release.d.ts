// Written into the bundle by the UI build from the release settings (ui/vite.config.ts).
declare const __QUILLORY_RELEASE__:
  | {
      providerOrigin: string;
      rpcV0Path: string;
      rpcV1Path: string;
      explorerUrl: string;
      privacyUrl?: string;
      termsUrl?: string;
    }
  | undefined;
