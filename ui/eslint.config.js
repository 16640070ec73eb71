// Lint rules of the user interface, run by `npm run check` (no warning may stand).
//
// Imports flow one way: routes → features → entities → shared code (components, lib, stores) →
// shell. A feature never imports another one; a record two features read is an entity (its
// types, reads and query keys), other shared code lives in components, lib and stores. An
// entity reaches only lib and the shell. Only src/shell talks to the back end, and back-end
// commands are called only from a feature's api/ files and an entity's api.ts.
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
const folders = (dir) =>
  readdirSync(path.join(root, dir), { withFileTypes: true })
    .filter((d) => d.isDirectory())
    .map((d) => d.name);
const features = folders("src/features");
const entities = folders("src/entities");

const SHARED = ["./src/components", "./src/lib", "./src/stores"];
const BACK_END = "Only src/shell talks to the back end: call it through @/shell.";
const backEndSyntax = [
  { selector: "Identifier[name='__CVV_SHELL__']", message: BACK_END },
  { selector: "Literal[value=/^\\/__(ipc|events)\\b/]", message: BACK_END },
  { selector: "TemplateElement[value.raw=/^\\/__(ipc|events)\\b/]", message: BACK_END },
];

// The pages reach the REST server only through src/lib/rest.ts (token, renewal, bounded reply,
// the action's key on writes); the shell's IPC door is the other caller of fetch.
const DIRECT_CALL = "Call the server through @/lib/rest (restRead, restWrite, restFetch), never fetch itself.";
const directCallSyntax = [{ selector: "MemberExpression[object.name=/^(window|globalThis|self)$/][property.name='fetch']", message: DIRECT_CALL }];

// A permission key written anywhere but the rights table. Server event names such as
// "nota:created" or "reflas:updated" share the look of a key and are left alone.
const AREAS = "ba|bank-account|berita-acara|buku-kas|harga-[a-z-]+|kas|master|mill|nota|pajak|pembukuan|perusahaan|reflas|report|supplier|user";
const KEY = `/^(${AREAS}):(?!created$|approved$|updated$|rejected$|locked$|reconciled$|online$|offline$|revision$)[a-z-]+$/`;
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
  ...entities.map((name) => ({
    target: `./src/entities/${name}`,
    from: "./src/entities",
    except: [`./${name}`],
    message: "An entity does not import another entity.",
  })),
  {
    target: [...SHARED, "./src/features", "./src/entities"],
    from: "./src/routes",
    message: "Routes import features, not the other way round.",
  },
  { target: [...SHARED, "./src/entities"], from: "./src/features", message: "Shared code and entities import no feature." },
  { target: SHARED, from: "./src/entities", message: "Shared code imports no entity: entities sit above it." },
  {
    target: "./src/entities",
    from: ["./src/components", "./src/stores"],
    message: "An entity reaches only src/lib and src/shell.",
  },
  {
    target: "./src/shell",
    from: [...SHARED, "./src/features", "./src/entities", "./src/routes"],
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
      "no-restricted-syntax": ["error", ...backEndSyntax, ...permissionKeySyntax, ...directCallSyntax],
      "no-restricted-globals": ["error", { name: "fetch", message: DIRECT_CALL }],
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["@/shell", "**/shell", "@/shell/*", "**/shell/*"],
              importNames: ["invoke", "invokePlugin", "invokePending", "invokeIfRegistered"],
              message: "Back-end commands are called from a feature's api/<command>.ts file or an entity's api.ts.",
            },
          ],
        },
      ],
    },
  },
  {
    // The door itself, and the api files that name the commands a feature or an entity calls.
    files: ["src/shell/**", "src/features/*/api/**", "src/entities/*/api.ts"],
    rules: { "no-restricted-imports": "off" },
  },
  // Tests stand in for the back end by mocking the door itself, and hand users their keys.
  { files: ["src/**/*.test.{ts,tsx}"], rules: { "no-restricted-imports": "off", "no-restricted-syntax": ["error", ...backEndSyntax, ...directCallSyntax] } },
  { files: ["src/shell/**"], rules: { "no-restricted-syntax": "off", "no-restricted-globals": "off" } },
  { files: ["src/lib/rest.ts"], rules: { "no-restricted-globals": "off" } },
  { files: ["src/lib/rights.ts"], rules: { "no-restricted-syntax": ["error", ...backEndSyntax, ...directCallSyntax] } },
  {
    files: ["*.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
]);
