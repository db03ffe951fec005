import { appendFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { expect } from "vitest";
import type { Page } from "playwright-core";
import type { AxeResults, ImpactValue } from "axe-core";

// axe-core run in the page as it stands, failing on any serious or critical violation. The script goes in through
// the browser's debugging protocol, which the pages' policy against outside scripts does not stop.
const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
// What axe found on each screen, for a person to read: a count line per screen and the details in axe/<screen>.json.
const FOUND = new URL("../test-results/axe/", import.meta.url).pathname;

// `tick` moves a page clock that the test holds still, since axe waits on timers between its rules.
export async function expectAccessible(page: Page, screen: string, tick?: () => Promise<void>): Promise<void> {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(AXE_SOURCE);
  await page.evaluate(() => {
    const host = window as unknown as { axe: { run(context: unknown, options: unknown): Promise<AxeResults> }; __axeResults?: AxeResults | null };
    host.__axeResults = null;
    void host.axe
      .run(document, {
        // Names that differ from the visible text are off by default in axe 4 (an experimental rule).
        rules: { "label-content-name-mismatch": { enabled: true } },
        resultTypes: ["violations"],
      })
      .then((results) => (host.__axeResults = results));
  });
  const finished = () => page.evaluate(() => (window as unknown as { __axeResults: AxeResults | null }).__axeResults);
  let results = await finished();
  while (results === null) {
    await (tick?.() ?? page.waitForTimeout(20));
    results = await finished();
  }
  const nodes = (impact: ImpactValue) => results.violations.filter((rule) => rule.impact === impact).reduce((sum, rule) => sum + rule.nodes.length, 0);
  mkdirSync(FOUND, { recursive: true });
  const details = results.violations.map((rule) => ({ id: rule.id, impact: rule.impact, nodes: rule.nodes.map((node) => ({ target: node.target, html: node.html, why: node.failureSummary })) }));
  writeFileSync(`${FOUND}${screen}.json`, JSON.stringify(details, null, 1));
  const rules = results.violations.map((rule) => `${rule.id}×${rule.nodes.length}`).join(" ");
  appendFileSync(`${FOUND}counts.tsv`, `${screen}\tcritical ${nodes("critical")}\tserious ${nodes("serious")}\tmoderate ${nodes("moderate")}\tminor ${nodes("minor")}\t${rules}\n`);
  const grave = results.violations
    .filter((rule) => rule.impact === "serious" || rule.impact === "critical")
    .map((rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(" ")).join(" | ")}`);
  expect.soft(grave, `axe on ${screen}`).toEqual([]);
}
