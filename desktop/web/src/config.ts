// Build-time settings of the web UI. A development build without service addresses talks to the local
// development server and signs in as the development identity.
const env = import.meta.env;

export const REST_BASE_URL: string = env.VITE_TARVIK_REST_BASE ?? "http://127.0.0.1:8787";
export const AUTH_URL: string | undefined = env.VITE_TARVIK_AUTH_URL || undefined;
export const AUTH_API_KEY: string | undefined = env.VITE_TARVIK_AUTH_KEY || undefined;

// The session address is made from the REST base: "http" becomes "ws" and "/v1/session" is appended.
export function sessionUrlFor(rest_base_url: string): string {
  return rest_base_url.replace(/\/+$/, "").replace(/^http/, "ws") + "/v1/session";
}
