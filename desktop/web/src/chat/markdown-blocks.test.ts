import { describe, expect, it } from "vitest";
import { markdownBlocks } from "./markdown-blocks";

const texts = (markdown: string) => markdownBlocks(markdown).map((block) => block.text);

describe("Markdown blocks", () => {
  it("cuts at blank lines before a line in the first column, keeping offsets", () => {
    const markdown = "One\n\nTwo\nlines\n\n- a\n\n  more of a\n- b";
    expect(texts(markdown)).toEqual(["One\n", "Two\nlines\n", "- a\n\n  more of a\n- b"]);
    for (const block of markdownBlocks(markdown)) expect(markdown.slice(block.offset, block.offset + block.text.length)).toBe(block.text);
  });

  it("never cuts inside a code fence or a math block", () => {
    expect(texts("```\na\n\nb\n```\n\n$$\nx\n\ny\n$$\n\nEnd")).toEqual(["```\na\n\nb\n```\n", "$$\nx\n\ny\n$$\n", "End"]);
  });
});
