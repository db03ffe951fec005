// Every style sheet belongs to one page area, and every class and animation it defines carries that area's prefix:
// a class defined in two areas' sheets restyles the other area wherever both are loaded (Settings shows the
// island's sample next to chat answers), so the build refuses it.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";

export type Area = { name: string; sheets: string[]; borrowed?: string[] };

export const AREAS: Record<string, Area> = {
  "tv-": { name: "app", sheets: ["src/styles/app.css"] },
  "cp-": { name: "island", sheets: ["src/styles/island.css"] },
  "fig-": { name: "mascot figures", sheets: ["src/styles/figures.css"] },
  "fz-": { name: "freeze", sheets: ["src/styles/freeze.css"] },
  "md-": { name: "chat answers", sheets: ["src/chat/answer-markdown.css"], borrowed: ["katex", "katex-display"] },
  "lt-": { name: "set-up letters", sheets: ["src/shared/ui/cover/letters.css"] },
};

const withoutComments = (css: string) => css.replace(/\/\*[\s\S]*?\*\//g, "").replace(/@import[^;]*;/g, "");

/** The classes a sheet's selectors name and the animations it defines. */
export function namesIn(css: string) {
  const text = withoutComments(css);
  const selectors = text.replace(/\{[^{}]*\}/g, "{}");
  const classes = new Set([...selectors.matchAll(/\.(-?[_a-zA-Z][-\w]*)/g)].map((match) => match[1]!));
  const animations = new Set([...text.matchAll(/@keyframes\s+([-\w]+)/g)].map((match) => match[1]!));
  return { classes, animations };
}

/** Problems with the given sheets: a name without its area's prefix, a name defined in two areas, an unlisted sheet. */
export function checkStyleAreas(root: string, areas: Record<string, Area> = AREAS): string[] {
  const problems: string[] = [];
  const owner = new Map<string, { area: string; sheet: string }>();
  const listed = new Set<string>();
  for (const [prefix, area] of Object.entries(areas)) {
    for (const sheet of area.sheets) {
      listed.add(sheet);
      const { classes, animations } = namesIn(readFileSync(join(root, sheet), "utf8"));
      for (const [kind, names] of [["class", classes], ["animation", animations]] as const) {
        for (const name of names) {
          if (kind === "class" && area.borrowed?.includes(name)) continue;
          if (!name.startsWith(prefix)) problems.push(`${sheet}: ${kind} .${name} lacks the ${area.name} prefix "${prefix}"`);
          const key = `${kind} ${name}`;
          const first = owner.get(key);
          if (first && first.area !== area.name) problems.push(`${kind} ${name} is defined by ${first.sheet} and ${sheet}`);
          else owner.set(key, { area: area.name, sheet });
        }
      }
    }
  }
  const sheets: string[] = [];
  (function walk(dir: string) {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.endsWith(".css")) sheets.push(relative(root, path));
    }
  })(join(root, "src"));
  for (const sheet of sheets) if (!listed.has(sheet)) problems.push(`${sheet} belongs to no area in scripts/style-areas.ts`);
  return problems;
}
