import { describe, expect, it } from "vitest";
import { Reveal, REVEAL_FRAME_MS } from "./reveal";

describe("the reveal of a streamed answer", () => {
  it("ends every step at white space", () => {
    const text = "alpha beta gamma delta epsilon zeta eta theta";
    const shown = new Reveal().step(text, 30, true);
    expect(shown).toBeGreaterThan(0);
    expect(text[shown]).toBe(" ");
  });

  it("shows a long arrived text within about 450 ms, and a short one at 120 characters a second", () => {
    const long = "word ".repeat(2000);
    const reveal = new Reveal();
    for (let t = 0; t < 450 + REVEAL_FRAME_MS; t += REVEAL_FRAME_MS) reveal.step(long, REVEAL_FRAME_MS, false);
    expect(reveal.shown).toBe(long.length);
    const slow = new Reveal();
    slow.step("a ".repeat(25), 100, false);
    expect(slow.shown).toBeGreaterThanOrEqual(12);
    expect(slow.shown).toBeLessThan(15);
  });

  it("keeps a word that is still arriving back until the stream ends", () => {
    const reveal = new Reveal();
    expect(reveal.step("alpha bet", 1000, true)).toBe(5);
    expect(reveal.step("alpha bet", 1000, false)).toBe(9);
  });
});
