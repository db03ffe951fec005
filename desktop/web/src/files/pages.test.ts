import { describe, expect, it } from "vitest";
import { cutToLimits, holdsEnoughWords, MAX_TOTAL_CHARS, type FilePage } from "./pages";
import { normalizeText } from "./text";

const page = (n: number, text: string, notes: string | null = null, title: string | null = null): FilePage => ({ n, title, text, notes });

describe("normalizing text", () => {
  it.each([
    ["a\r\nb\rc", "a\nb\nc"],
    ["  tabs\t\tand\u00a0 spaces  ", "tabs and spaces"],
    ["feed\u000cand\u000bvertical", "feed and vertical"],
    ["bell\u0007 nul\u0000 del\u007f", "bell nul del"],
    ["one\n\n\n\n two ", "one\n\ntwo"],
    ["\ufffe\uffffx", "x"],
    ["lone \ud800 high and \udc00 low", "lone high and low"],
    ["math 𝑥 stays", "math 𝑥 stays"],
  ])("%j becomes %j", (text, normalized) => {
    expect(normalizeText(text)).toBe(normalized);
  });
});

describe("enough words", () => {
  it("needs 20 letters or digits, and 5 a page", () => {
    expect(holdsEnoughWords([page(1, "nineteen letters ab")])).toBe(false);
    expect(holdsEnoughWords([page(1, "twenty letters abcdefg")])).toBe(true);
    expect(holdsEnoughWords([page(1, "", "Заметки про мембраны", "標題")])).toBe(true);
    // A scan of 30 pages with 100 letters in all: 100 < 150.
    const scan = Array.from({ length: 30 }, (_, i) => page(i + 1, i < 10 ? "abcdefghij" : ""));
    expect(holdsEnoughWords(scan)).toBe(false);
  });
});

describe("cutting to the limits", () => {
  it("keeps 400 of 500 pages and cuts each to the common length", () => {
    const pages = Array.from({ length: 500 }, (_, i) => page(i + 1, "x".repeat(1000)));
    const cut = cutToLimits(pages);
    expect(cut).toHaveLength(400);
    expect(cut.every((p) => p.text.length === 600)).toBe(true);
    expect(cut.at(-1)!.n).toBe(400);
  });

  it("gives a short page all it has and cuts notes to what the text leaves", () => {
    const pages = [page(1, "short"), ...Array.from({ length: 60 }, (_, i) => page(i + 2, "t".repeat(3000), "n".repeat(2000)))];
    const cut = cutToLimits(pages);
    const total = cut.reduce((sum, p) => sum + p.text.length + (p.notes?.length ?? 0), 0);
    expect(total).toBeLessThanOrEqual(MAX_TOTAL_CHARS);
    expect(cut[0]!.text).toBe("short");
    // 5 + 60 × c ≤ 240000 → c = 3999: the whole text and 999 of the notes.
    expect(cut[1]!.text).toHaveLength(3000);
    expect(cut[1]!.notes).toHaveLength(999);
  });

  it("drops pages with numbers out of range and cuts fields without splitting pairs", () => {
    const cut = cutToLimits([page(0, "zero"), page(1.5, "half"), page(3, `${"a".repeat(5999)}😀`, "", " "), page(401, "late")]);
    expect(cut).toEqual([{ n: 3, title: null, text: "a".repeat(5999), notes: null }]);
  });
});
