import type { Element, ElementContent, Root, RootContent } from "hast";
import { MATH_HOLDER } from "./math-holders";

// Wraps each word that arrived recently (at or after the Markdown offset `from`) in its own span so it can fade
// in; code and typeset math stay whole. Older words stay plain text, so a long answer keeps few spans.

const KEEP_WHOLE = new Set(["code", "pre"]);

const keepsWhole = (element: Element) => {
  if (KEEP_WHOLE.has(element.tagName)) return true;
  const className: unknown = element.properties?.className;
  const classes = Array.isArray(className) ? className.map(String) : String(className ?? "").split(" ");
  return classes.some((name: string) => name === MATH_HOLDER);
};

function wrapWords(children: (RootContent | ElementContent)[], from: number): ElementContent[] {
  const out: ElementContent[] = [];
  for (const child of children) {
    const end = child.position?.end.offset;
    if (end !== undefined && end <= from) {
      out.push(child as ElementContent);
    } else if (child.type === "text") {
      const start = child.position?.start.offset ?? from;
      let at = start;
      let plain = "";
      for (const piece of child.value.split(/(\s+)/)) {
        if (piece === "") continue;
        if (at < from || /^\s+$/.test(piece)) {
          plain += piece;
        } else {
          if (plain !== "") out.push({ type: "text", value: plain });
          plain = "";
          out.push({ type: "element", tagName: "span", properties: { className: ["tv-word", "tv-word-new"] }, children: [{ type: "text", value: piece }] });
        }
        at += piece.length;
      }
      if (plain !== "") out.push({ type: "text", value: plain });
    } else if (child.type === "element") {
      if (!keepsWhole(child)) child.children = wrapWords(child.children, from);
      out.push(child);
    } else if (child.type !== "doctype") {
      out.push(child as ElementContent);
    }
  }
  return out;
}

export function rehypeWordFade(options: { from: number }) {
  return (tree: Root) => {
    tree.children = wrapWords(tree.children, options.from) as RootContent[];
  };
}
