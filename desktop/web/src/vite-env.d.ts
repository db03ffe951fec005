/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_TARVIK_REST_BASE?: string;
  readonly VITE_TARVIK_AUTH_URL?: string;
  readonly VITE_TARVIK_AUTH_KEY?: string;
  readonly VITE_TARVIK_ERROR_REPORT_URL?: string;
  readonly VITE_TARVIK_UPDATES?: string;
}
