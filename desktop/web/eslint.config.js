import js from "@eslint/js";
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// The layers of src/, top to bottom: pages (one entry per window) > app (the main window's shell and router) >
// one folder per feature > platform and shared/ui > shared/logic. An import runs down the layers, never up, and a
// feature uses another only where no cycle results (README.md says where new code goes).
const layers = [
  { target: "./src/shared/logic", from: "./src", except: ["./shared/logic", "./config.ts"], message: "shared logic imports nothing above it" },
  {
    target: "./src/shared/ui",
    from: "./src",
    except: ["./shared", "./platform", "./styles", "./config.ts"],
    message: "shared UI uses only shared code, the platform and the style sheets",
  },
  { target: "./src/platform", from: "./src", except: ["./platform", "./shared/logic", "./config.ts"], message: "the platform layer uses only shared logic" },
  { target: "./src/!(app|pages)/**", from: ["./src/app", "./src/pages"], message: "features and shared code never import the app shell or a window's entry" },
  { target: "./src/app", from: "./src/pages", message: "the app shell never imports a window's entry" },
];

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks, import: importPlugin },
    // The import rules read each imported TypeScript module to follow its imports in turn.
    settings: {
      "import/extensions": [".ts", ".tsx", ".js"],
      "import/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } },
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      "import/no-cycle": ["error", { ignoreExternal: true }],
      "import/no-restricted-paths": ["error", { zones: layers }],
    },
  },
);
