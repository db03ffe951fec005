import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";

const page = (name: string) => resolve(import.meta.dirname, name);

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // Pages are served from the shell's custom scheme root, so asset links stay relative to it.
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    // The content security policy forbids inline script; never inline the module preload helper.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      input: { index: page("index.html"), mascot: page("mascot.html"), freeze: page("freeze.html") },
      onwarn(warning, warn) {
        // zod ships comments that Rollup cannot place; they only cost a warning.
        if (warning.code === "INVALID_ANNOTATION" && warning.id?.includes("/zod/")) return;
        warn(warning);
      },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        // The one style sheet of the UI, whichever chunk happens to import it first.
        // The PDF library's worker ships as .mjs; served as .js it gets the script type every server knows.
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith(".css"))
            ? "assets/app-[hash][extname]"
            : asset.names.some((name) => name.endsWith(".mjs"))
              ? "assets/[name]-[hash].js"
              : "assets/[name]-[hash][extname]",
      },
    },
  },
  server: { port: 5173, strictPort: true },
});
