// Times shaping and rendering a finished 20,000-character answer in Debian's chromium: an adversarial one beside a
// plain one. Prints the median of several runs.
import { buildTestPages, launchChromium, serveDist } from "../harness";

const LENGTH = 20_000;
const RUNS = 9;

const fill = (pattern: string) => pattern.repeat(Math.ceil(LENGTH / pattern.length)).slice(0, LENGTH);

// Long runs of brackets, asterisks and digits, the same marks interleaved, emphasis by the thousand, links and
// time references.
const adversarial = [
  "[".repeat(2500),
  "]".repeat(1500),
  "*".repeat(2500),
  "1234567890".repeat(250),
  fill("[[[]]] ** 12345 *[9]* ").slice(0, 3000),
  fill("x *a* y **b** ~~c~~ ").slice(0, 3000),
  fill("[1](2) [3] **4** ").slice(0, 2000),
  fill("(at [1:2] ~3:4) ").slice(0, 3000),
]
  .join("")
  .slice(0, LENGTH);

const plain = fill("The rank of a matrix is the number of pivots, and rank plus nullity gives the number of columns. ");

const site = await serveDist(await buildTestPages(["e2e/fixtures/answer-bench.html"]));
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(`${site.origin}/e2e/fixtures/answer-bench.html`);
  await page.waitForFunction(() => typeof window.renderAnswer === "function");
  for (const [name, answer] of [
    ["plain", plain],
    ["adversarial", adversarial],
  ] as const) {
    const times: number[] = [];
    for (let run = 0; run < RUNS; run++) times.push(await page.evaluate((text) => window.renderAnswer(text), answer));
    times.sort((a, b) => a - b);
    console.log(`${name} answer, ${answer.length} characters: shaped and rendered in ${times[RUNS >> 1]!.toFixed(1)} ms (median of ${RUNS}; fastest ${times[0]!.toFixed(1)} ms, slowest ${times.at(-1)!.toFixed(1)} ms)`);
  }
} finally {
  await browser.close();
  await site.close();
}
