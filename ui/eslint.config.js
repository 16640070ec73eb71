// Lint rules of the user interface, run by `npm run check` (no warning may stand).
//
// Imports flow one way: routes → features → shared code (components, lib, stores) → shell.
// A feature never imports another one; what two features need is shared code. Only src/shell
// talks to the back end, and back-end commands are called only from a feature's api/ files.
import { readdirSync } from "node:fs";
import path from "node:path";
import js from "@eslint/js";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import importX from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig, globalIgnores } from "eslint/config";
import globals from "globals";
import tseslint from "typescript-eslint";

const root = import.meta.dirname;
const features = readdirSync(path.join(root, "src/features"), { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .map((d) => d.name);

const SHARED = ["./src/components", "./src/lib", "./src/stores"];
const BACK_END = "Only src/shell talks to the back end: call it through @/shell.";
const backEndSyntax = [
  { selector: "Identifier[name='__CVV_SHELL__']", message: BACK_END },
  { selector: "Literal[value=/^\\/__(ipc|events)\\b/]", message: BACK_END },
  { selector: "TemplateElement[value.raw=/^\\/__(ipc|events)\\b/]", message: BACK_END },
];

// A permission key written anywhere but the rights table. Server event names such as
// "nota:created" share the look of a key and are left alone.
const AREAS = "ba|bank-account|berita-acara|buku-kas|harga-[a-z-]+|kas|master|mill|nota|pajak|pembukuan|perusahaan|reflas|report|supplier|user";
const KEY = `/^(${AREAS}):(?!created$|approved$)[a-z-]+$/`;
const RIGHTS_ONCE = "Permission keys are written once, in src/lib/rights.ts: use RIGHTS.";
const permissionKeySyntax = [
  { selector: `Literal[value=${KEY}]`, message: RIGHTS_ONCE },
  { selector: `TemplateLiteral[expressions.length=0] > TemplateElement[value.raw=${KEY}]`, message: RIGHTS_ONCE },
];

const zones = [
  ...features.map((name) => ({
    target: `./src/features/${name}`,
    from: "./src/features",
    except: [`./${name}`],
    message: "A feature does not import another feature; move what both need into shared code.",
  })),
  {
    target: [...SHARED, "./src/features"],
    from: "./src/routes",
    message: "Routes import features, not the other way round.",
  },
  { target: SHARED, from: "./src/features", message: "Shared code imports no feature." },
  {
    target: "./src/shell",
    from: [...SHARED, "./src/features", "./src/routes"],
    message: "The shell is the bottom layer: it imports nothing of the pages.",
  },
];

export default defineConfig([
  globalIgnores(["dist/", "src/routeTree.gen.ts"]),
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: globals.browser },
    plugins: { "import-x": importX },
    settings: {
      // Without these the import rules skip TypeScript files when they follow an import.
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createTypeScriptImportResolver({ project: path.join(root, "tsconfig.json") })],
    },
    rules: {
      "import-x/no-restricted-paths": ["error", { basePath: root, zones }],
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "no-restricted-syntax": ["error", ...backEndSyntax, ...permissionKeySyntax],
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["@/shell", "**/shell", "@/shell/*", "**/shell/*"],
              importNames: ["invoke", "invokePlugin", "invokePending", "invokeIfRegistered"],
              message: "Back-end commands are called from a feature's api/<command>.ts file.",
            },
          ],
        },
      ],
    },
  },
  {
    // The door itself, and the api files that name the commands a feature calls.
    files: ["src/shell/**", "src/features/*/api/**"],
    rules: { "no-restricted-imports": "off" },
  },
  // Tests stand in for the back end by mocking the door itself, and hand users their keys.
  { files: ["src/**/*.test.{ts,tsx}"], rules: { "no-restricted-imports": "off", "no-restricted-syntax": ["error", ...backEndSyntax] } },
  { files: ["src/shell/**"], rules: { "no-restricted-syntax": "off" } },
  { files: ["src/lib/rights.ts"], rules: { "no-restricted-syntax": ["error", ...backEndSyntax] } },
  {
    files: ["*.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
]);
