import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import type { AtRule, Plugin as PostcssPlugin } from "postcss";
import { defineConfig, type Plugin } from "vite";
import { checkStyleAreas } from "./scripts/style-areas.ts";

const page = (name: string) => resolve(import.meta.dirname, name);

// Font faces keep only their WOFF2 source: the shell's web view reads it, and the older formats (KaTeX ships WOFF
// and TrueType beside it) would only add to the embedded assets.
const woff2Only: PostcssPlugin = {
  postcssPlugin: "woff2-only",
  Declaration: {
    src(declaration) {
      if (declaration.parent?.type !== "atrule" || (declaration.parent as AtRule).name !== "font-face") return;
      const sources = declaration.value.split(/,(?![^(]*\))/);
      const woff2 = sources.filter((source) => /format\(\s*["']?woff2["']?\s*\)/.test(source));
      if (woff2.length > 0 && woff2.length < sources.length) declaration.value = woff2.join(",");
    },
  },
};

// Font files that no style sheet names any more (see above) stay out of the build.
const dropUnusedFonts: Plugin = {
  name: "drop-unused-fonts",
  apply: "build",
  generateBundle(_options, bundle) {
    const texts = Object.values(bundle)
      .map((item) => (item.type === "chunk" ? item.code : typeof item.source === "string" ? item.source : ""))
      .join("\n");
    for (const [key, item] of Object.entries(bundle)) {
      const name = item.fileName.split("/").pop()!;
      if (item.type === "asset" && /\.(woff|ttf)$/.test(name) && !texts.includes(name)) delete bundle[key];
    }
  },
};

// No class or animation is defined by two page areas' style sheets (scripts/style-areas.ts says why).
const styleAreas: Plugin = {
  name: "style-areas",
  buildStart() {
    const problems = checkStyleAreas(import.meta.dirname);
    if (problems.length > 0) this.error(`style sheets overlap:\n${problems.join("\n")}`);
  },
};

export default defineConfig({
  plugins: [styleAreas, react(), tailwindcss(), dropUnusedFonts],
  css: { postcss: { plugins: [woff2Only] } },
  // @tarvik/api is linked from desktop/api, which installs zod of its own: the pages take one copy, ours.
  resolve: { dedupe: ["zod"] },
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
  // The linked @tarvik/api's sources lie outside this folder; the development server may read them.
  server: { port: 5173, strictPort: true, fs: { allow: [".", "../api"] } },
});
