// Text extraction of a 100-page PDF with the course-file reader (the PDF library under Node, its worker
// in-process), beside pdftotext on the same file. Prints the median of several runs of each.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { loadNodePdfLibrary } from "../src/files/node-pdf-library";
import { readPdf } from "../src/files/pdf-text";

const RUNS = 7;
const path = fileURLToPath(new URL("../src/files/fixtures/pages-100.pdf", import.meta.url));
const bytes = new Uint8Array(readFileSync(path));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

const library = await loadNodePdfLibrary();
let pages = 0;
let characters = 0;
// One warm-up run loads the library's modules.
await readPdf(bytes, library);
const ours: number[] = [];
for (let run = 0; run < RUNS; run++) {
  const start = performance.now();
  const reading = await readPdf(bytes, library);
  ours.push(performance.now() - start);
  if (reading.unreadable !== null) throw new Error(`the benchmark PDF is ${reading.unreadable}`);
  pages = reading.pages.length;
  characters = reading.pages.reduce((sum, page) => sum + page.text.length, 0);
}
const reference: number[] = [];
for (let run = 0; run < RUNS; run++) {
  const start = performance.now();
  execFileSync("pdftotext", ["-raw", "-enc", "UTF-8", path, "/dev/null"]);
  reference.push(performance.now() - start);
}
console.log(`pdf-text: ${pages} pages, ${characters} characters`);
console.log(`pdf-text: course-file reader ${median(ours).toFixed(0)} ms (median of ${RUNS}), ${(median(ours) / pages).toFixed(1)} ms a page`);
console.log(`pdf-text: pdftotext          ${median(reference).toFixed(0)} ms (median of ${RUNS}, process start included)`);
