import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { describe, expect, it } from "vitest";
import { checkStyleAreas } from "../../scripts/style-areas.ts";

function tree(sheets: Record<string, string>) {
  const root = mkdtempSync(join(tmpdir(), "style-areas-"));
  for (const [path, css] of Object.entries(sheets)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), css);
  }
  return root;
}

const areas = {
  "cp-": { name: "island", sheets: ["src/island.css"] },
  "md-": { name: "chat", sheets: ["src/chat.css"], borrowed: ["katex"] },
};

describe("style areas", () => {
  it("passes the real sheets", () => {
    expect(checkStyleAreas(join(import.meta.dirname, "../.."))).toEqual([]);
  });

  it.each([
    ["a class in two areas' sheets", { "src/island.css": ".cp-answer { display: inline-flex }", "src/chat.css": ".md-answer .cp-answer { color: red }" }, /class cp-answer is defined by src\/island.css and src\/chat.css/],
    ["a class without its area's prefix", { "src/island.css": ".answer { display: flex }", "src/chat.css": "" }, /class \.answer lacks the island prefix "cp-"/],
    ["an animation without its area's prefix", { "src/island.css": "@keyframes enter { from { opacity: 0 } }", "src/chat.css": "" }, /animation \.enter lacks/],
    ["a sheet of no area", { "src/island.css": "", "src/chat.css": "", "src/extra/more.css": ".cp-x {}" }, /src\/extra\/more.css belongs to no area/],
  ])("refuses %s", (_case, sheets, problem) => {
    expect(checkStyleAreas(tree(sheets), areas).join("\n")).toMatch(problem);
  });

  it("ignores comments, values and borrowed classes", () => {
    const chat = "/* .answer */ .md-answer .katex { background: url(x.png); width: calc(1.5em) } @media (max-width: 600px) { .md-answer p { margin: 0.5em } }";
    expect(checkStyleAreas(tree({ "src/island.css": "", "src/chat.css": chat }), areas)).toEqual([]);
  });
});
