import { defineConfig } from "vitest/config";

// Browser tests: the built pages in Debian's chromium, driven by playwright-core, against the fake shell and the
// development server. They need `vite build` first.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
