// Checks the production build in dist/: exactly the three pages, content-hashed asset names, no inline script.
// Prints the compressed size of the scripts each page loads at start; the main page's must stay within its budget
// (heavier screens load when first shown).
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { gzipSync } from "node:zlib";

const dist = new URL("../dist/", import.meta.url).pathname;
const PAGES = ["freeze.html", "index.html", "mascot.html"];
const HASHED = /^[A-Za-z0-9_.-]+-[A-Za-z0-9_-]{8}\.(js|css|woff2?|ttf|svg|png)$/;
const INITIAL_BUDGET_KIB = { "index.html": 250 };
// The mascot window loads with every lecture; its start-up script stays small.
const INITIAL_LIMIT_KIB = { "mascot.html": 150 };
const problems = [];

const files = [];
(function walk(dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path);
    else files.push(relative(dist, path));
  }
})(dist);

const pages = files.filter((file) => file.endsWith(".html")).sort();
if (JSON.stringify(pages) !== JSON.stringify(PAGES)) problems.push(`pages are ${pages.join(", ")}; want ${PAGES.join(", ")}`);

for (const file of files.filter((file) => !file.endsWith(".html"))) {
  const name = file.split("/").pop();
  if (!file.startsWith("assets/") || !HASHED.test(name)) problems.push(`asset without a content hash: ${file}`);
}

for (const page of PAGES.filter((page) => pages.includes(page))) {
  const html = readFileSync(join(dist, page), "utf8");
  for (const [, attributes, body] of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    if (!/\bsrc=/.test(attributes) || body.trim() !== "") problems.push(`${page}: inline script`);
  }
  if (/\son[a-z]+\s*=/i.test(html)) problems.push(`${page}: inline event handler`);
  if (/javascript:/i.test(html)) problems.push(`${page}: javascript: address`);

  const initial = [
    ...html.matchAll(/<script\b[^>]*\bsrc="\.\/([^"]+)"/g),
    ...html.matchAll(/<link\b[^>]*rel="modulepreload"[^>]*href="\.\/([^"]+)"/g),
  ].map((match) => match[1]);
  let total = 0;
  for (const script of initial) {
    if (/pdf|course-file/i.test(script)) problems.push(`${page}: course-file code loads at start (${script})`);
    const code = readFileSync(join(dist, script));
    // The chat's Markdown and TeX typesetting load with the first answer, never with the page.
    if (code.includes("KaTeX parse error") || code.includes("micromark")) problems.push(`${page}: Markdown or TeX code loads at start (${script})`);
    total += gzipSync(code).length;
  }
  const kib = total / 1024;
  console.log(`${page}: initial scripts ${initial.length}, ${kib.toFixed(1)} KiB gzip (${initial.join(", ")})`);
  const budget = INITIAL_BUDGET_KIB[page];
  if (budget !== undefined && kib > budget) problems.push(`${page}: initial scripts ${kib.toFixed(1)} KiB gzip, over the ${budget} KiB budget`);
}

if (problems.length > 0) {
  for (const problem of problems) console.error(`build check: ${problem}`);
  process.exit(1);
}
console.log("build check: 3 pages, hashed assets, no inline script");
