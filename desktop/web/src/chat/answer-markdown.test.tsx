// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import AnswerMarkdown from "./answer-markdown";
import { balancedPrefix, displayMarkdown } from "./answer-shape";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// Renders in a document, so the math is typeset the way the page does it.
function html(markdown: string, fadeFrom: number | null = null): string {
  const host = document.createElement("div");
  const root = createRoot(host);
  act(() => root.render(<AnswerMarkdown markdown={markdown} onOpenLink={() => undefined} fadeFrom={fadeFrom} />));
  const out = host.innerHTML;
  act(() => root.unmount());
  return out;
}

describe("answer Markdown", () => {
  it("makes only web links into buttons and never renders raw HTML or images", () => {
    const out = html(
      'See <b onclick="x()">bold</b> <script>alert(1)</script> ![cat](https://a.b/c.png) ' +
        "[web](https://example.org/a) [mail](mailto:a@b.c) [local](javascript:alert(1)) <https://auto.link/x>",
    );
    expect(out).not.toMatch(/<b\b|<script|<img|<a\b|href=/);
    expect(out.match(/<button/g)).toHaveLength(2);
    expect(out).toContain('title="https://example.org/a"');
    expect(out).toContain("mail");
    expect(out).toContain("local");
  });

  it("typesets $$ math inline and as a block, leaves single dollars as text, and reports no TeX errors", () => {
    const out = html(displayMarkdown("Cost $5 and $6. So \\(x^2\\) and \\[\\frac{a}{b} = \\mathbb{R}^n\\]"));
    expect(out).not.toContain("katex-error");
    expect(out).toContain("$5 and $6");
    expect(out).toContain('class="katex-display"');
    expect(out).not.toContain("$$");
    expect(out.match(/class="katex"/g)!.length).toBeGreaterThanOrEqual(2);
  });

  it("renders a streamed prefix that ends inside bold as bold, and one inside open math without the math", () => {
    expect(html(balancedPrefix("The **rank"))).toContain("<strong>rank</strong>");
    const open = html(balancedPrefix("Rank is $$\\dim"));
    expect(open).not.toContain("katex");
    expect(open).not.toContain("$$");
  });

  it("wraps the words that arrived for the fade-in, except inside code and math", () => {
    expect(html("Two words `a b` and $$x + y$$", 0).match(/class="tv-word tv-word-new"/g)).toHaveLength(3);
    const recent = html("Old words here. **New bold** words", 16);
    expect([...recent.matchAll(/tv-word-new">([^<]*)</g)].map((match) => match[1])).toEqual(["New", "bold", "words"]);
  });

  it("shows bad TeX as its source instead of throwing", () => {
    expect(html("$$\\notacommand{x}$$")).toContain("notacommand");
  });

  it("shows stray brackets as they were written", () => {
    const out = html(displayMarkdown("Pick [a] or ]b[ and `x[1]`, see [site](ftp://x.y)"));
    expect(out).toContain("Pick [a] or ]b[ and <code>x[1]</code>, see site");
  });

  it("keeps tables in a scrolling wrapper", () => {
    expect(html("| a | b |\n|---|---|\n| 1 | 2 |")).toMatch(/<div class="md-table"><table>/);
  });
});
