import { describe, expect, it } from "vitest";
import { balancedPrefix, displayMarkdown, holdStrayMarks, plainText, restoreHeldMarks, saysNotCovered } from "./answer-shape";
import { cleanLinksAndTimes } from "./answer-cleanup";

describe("link and time clean-up", () => {
  it.each([
    ["a link in parentheses goes with the space before it", "See this ([Rank](https://x.org/r)).", "See this."],
    ["another link becomes its text", "Read [the proof](http://x.org/p) now", "Read the proof now"],
    ["a link that is not http stays", "[file](ftp://x/y) here", "[file](ftp://x/y) here"],
    ["a bracket without a link stays", "the set [a, b] holds", "the set [a, b] holds"],
    ["a group of times in parentheses", "He said so (at [12:30], [14:05] and ~20:00).", "He said so."],
    ["a group with a range and see", "Rank (see [1:02:03–1:04:00]) matters", "Rank matters"],
    ["a single time with its preposition", "It came up at [12:30] and again around ~15:00.", "It came up and again."],
    ["a single time alone", "The rule [03:10] is simple", "The rule is simple"],
    ["a word ending in at keeps its letters", "the format [03:10] holds", "the format holds"],
    ["not a time", "costs [12:3] or ~1:2 or [99]", "costs [12:3] or ~1:2 or [99]"],
    ["spaces before punctuation and runs of spaces", "  a  , b ;  c !  ", "a, b; c!"],
  ])("%s", (_, answer, cleaned) => {
    expect(cleanLinksAndTimes(answer)).toBe(cleaned);
  });
});

describe("plain text of an answer", () => {
  it.each([
    ["emphasis and dollars go", "**Rank** is *the* $$n$$ of _it_", "Rank is the n of it"],
    ["snake case stays", "call snake_case_name", "call snake_case_name"],
    ["groups unwrap and commands turn into symbols", "\\(\\mathbb{R}^n \\to \\mathbf{v}, x \\leq \\infty\\)", "Rⁿ → v, x ≤ ∞"],
    ["unknown commands stay", "\\frac{a}{b} \\quad x\\,y", "\\frac{a}{b} x y"],
    ["superscripts only when all characters have forms", "A^T, x^{2+k}, e^{iy}", "Aᵀ, x²⁺ᵏ, e^{iy}"],
    ["then the link and time clean-up", "See [here](https://a.b/c) at [01:00].", "See here."],
  ])("%s", (_, answer, plain) => {
    expect(plainText(answer)).toBe(plain);
  });
});

describe("display Markdown", () => {
  it("makes display blocks and inline math with $$ and trims blank runs", () => {
    expect(displayMarkdown("So \\[ A x = 0 \\] and \\( n \\).\n\n\n\nEnd")).toBe("So \n\n$$\nA x = 0\n$$\n\n and $$n$$.\n\nEnd");
  });
});

describe("the balanced prefix of a streamed answer", () => {
  it.each([
    ["open bold closes", "The **rank", "The **rank**"],
    ["a trailing bold marker is dropped", "The **rank** is **", "The **rank** is "],
    ["open display math is cut", "So $$A x", "So "],
    ["closed math stays", "So $$x$$ and", "So $$x$$ and"],
    ["an open back-tick closes", "run `npm", "run `npm`"],
    ["marks inside a code fence do not count", "```\na ** b `\n```\nok", "```\na ** b `\n```\nok"],
  ])("%s", (_, prefix, balanced) => {
    expect(balancedPrefix(prefix)).toBe(balanced);
  });
});

describe("an answer that says the lecture does not cover the point", () => {
  it.each([
    ["That isn’t covered in the transcript. But here is…", true],
    ["This was not   mentioned in the LECTURE.", true],
    ["The transcript doesn't mention eigenvalues.", true],
    ["The lecture did not give a proof!", true],
    ["It is not in the lecture's notes.", false],
    ["Rank is in the lecture. It is not in the transcript.", false],
    ["Not in the transcripts either.", false],
  ])("%s → %s", (answer, offered) => {
    expect(saysNotCovered(answer)).toBe(offered);
  });
});

describe("stray brackets in display Markdown", () => {
  it.each([
    ["brackets that open no link are held", "[a] and [[b", "\uE000a\uE001 and \uE000\uE000b"],
    ["a link that is left shows its text, an image nothing", "see [notes](mailto:a@b.c) ![cat](c.png) [x", "see notes  \uE000x"],
    ["code and math keep their brackets", "`a[0]` and $$[0,1]$$\n```\nx[1]\n```", "`a[0]` and $$[0,1]$$\n```\nx[1]\n```"],
    ["an escaped bracket stays escaped", "\\[x", "\\[x"],
    ["emphasis marks between spaces are held, others stay", "a ** b *c* d __ e_", "a \uE002\uE002 b *c* d \uE003\uE003 e_"],
    ["emphasis past a paragraph's budget shows as written", "x " + "*a* ".repeat(70) + "\n\nx *b*", "x " + "*a* ".repeat(60) + "\uE002a\uE002 ".repeat(10) + "\n\nx *b*"],
    ["a strikethrough pair counts, a single tilde is text", "~~a~~ ~b", "~~a~~ ~b"],
    ["bullets and rules at a line's start stay", "* one\n  * two\n***\n_ _ _", "* one\n  * two\n***\n_ _ _"],
  ])("%s", (_, markdown, held) => {
    expect(holdStrayMarks(markdown)).toBe(held);
    if (!markdown.includes("](")) expect(restoreHeldMarks(holdStrayMarks(markdown))).toBe(markdown);
  });
});
