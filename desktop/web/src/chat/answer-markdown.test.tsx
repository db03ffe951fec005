// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import AnswerMarkdown from "./answer-markdown";
import { balancedPrefix, displayMarkdown } from "./answer-shape";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// Renders in a document, so the math is typeset the way the page does it.
function html(markdown: string, fade = false): string {
  const host = document.createElement("div");
  const root = createRoot(host);
  act(() => root.render(<AnswerMarkdown markdown={markdown} onOpenLink={() => undefined} fade={fade} />));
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

  it("wraps words for the fade-in, except inside code and math", () => {
    const out = html("Two words `a b` and $$x + y$$", true);
    expect(out.match(/class="tv-word tv-word-new"/g)).toHaveLength(3);
  });

  it("shows bad TeX as its source instead of throwing", () => {
    expect(html("$$\\notacommand{x}$$")).toContain("notacommand");
  });

  it("keeps tables in a scrolling wrapper", () => {
    expect(html("| a | b |\n|---|---|\n| 1 | 2 |")).toMatch(/<div class="tv-answer-table"><table>/);
  });
});
