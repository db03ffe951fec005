import { z } from "zod";

// Build-time settings of the main window, read once at page start. A development build without service addresses
// talks to the local development server and signs in as the development identity.
const env = import.meta.env;

export const DEVELOPMENT_REST_BASE = "http://127.0.0.1:8787";

const absoluteUrl = z.url({ protocol: /^https?$/ });

const buildConfig = z.object({
  restBase: absoluteUrl,
  authUrl: absoluteUrl.optional(),
  authKey: z.string().min(1).optional(),
  errorReportUrl: absoluteUrl.optional(),
  // Updates are on unless a build switches them off.
  updates: z.enum(["on", "off"]),
});
export type BuildConfig = z.infer<typeof buildConfig>;

const unset = (value: string | undefined) => (value === undefined || value === "" ? undefined : value);

// Throws the validation error when a setting is malformed: the page then renders nothing.
export function readBuildConfig(values: Record<string, string | undefined> = env): BuildConfig {
  return buildConfig.parse({
    restBase: unset(values.VITE_TARVIK_REST_BASE) ?? DEVELOPMENT_REST_BASE,
    authUrl: unset(values.VITE_TARVIK_AUTH_URL),
    authKey: unset(values.VITE_TARVIK_AUTH_KEY),
    errorReportUrl: unset(values.VITE_TARVIK_ERROR_REPORT_URL),
    updates: unset(values.VITE_TARVIK_UPDATES) ?? "on",
  });
}

export interface Legal {
  terms: string;
  privacy: string;
}

export interface ServiceAddresses {
  sessionUrl: string;
  mcpUrl: string;
  legal: Legal;
}

// Everything else the UI addresses at the service hangs off the REST base.
export function serviceAddresses(rest_base: string): ServiceAddresses {
  const base = rest_base.replace(/\/+$/, "");
  return {
    sessionUrl: base.replace(/^http/, "ws") + "/v1/session",
    mcpUrl: base + "/mcp",
    legal: { terms: base + "/terms", privacy: base + "/privacy" },
  };
}
