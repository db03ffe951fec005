import { defineConfig } from "vitest/config";

export default defineConfig({
  resolve: { dedupe: ["zod"] },
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
