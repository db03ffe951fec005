import { describe, expect, it } from "vitest";
import { readBuildConfig, serviceAddresses } from "./config";

describe("service addresses", () => {
  it.each([
    ["https://api.example.org", "wss://api.example.org/v1/session"],
    ["https://api.example.org//", "wss://api.example.org/v1/session"],
    ["http://127.0.0.1:8787/", "ws://127.0.0.1:8787/v1/session"],
  ])("%s", (base, session) => {
    const addresses = serviceAddresses(base);
    const root = base.replace(/\/+$/, "");
    expect(addresses).toEqual({ sessionUrl: session, mcpUrl: `${root}/mcp`, legal: { terms: `${root}/terms`, privacy: `${root}/privacy` } });
  });
});

describe("build configuration", () => {
  it("takes the development server without settings and refuses malformed ones", () => {
    expect(readBuildConfig({})).toEqual({ restBase: "http://127.0.0.1:8787", updates: "on" });
    expect(readBuildConfig({ VITE_TARVIK_UPDATES: "off" }).updates).toBe("off");
    expect(() => readBuildConfig({ VITE_TARVIK_REST_BASE: "not a url" })).toThrow();
    expect(() => readBuildConfig({ VITE_TARVIK_UPDATES: "yes" })).toThrow();
    expect(readBuildConfig({ VITE_TARVIK_AUTH_URL: "https://auth.example.org", VITE_TARVIK_AUTH_KEY: "k" })).toMatchObject({ authKey: "k" });
  });
});
