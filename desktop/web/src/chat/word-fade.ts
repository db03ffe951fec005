import type { Element, ElementContent, Root, RootContent } from "hast";
import { MATH_HOLDER } from "./math-holders";

// Wraps each arriving word of an answer in its own span so it can fade in; code and typeset math stay whole.
// Spans keep their place in the tree, so words already shown are kept by React and never animate again.

const KEEP_WHOLE = new Set(["code", "pre"]);

const keepsWhole = (element: Element) => {
  if (KEEP_WHOLE.has(element.tagName)) return true;
  const className: unknown = element.properties?.className;
  const classes = Array.isArray(className) ? className.map(String) : String(className ?? "").split(" ");
  return classes.some((name: string) => name === MATH_HOLDER);
};

function wrapWords(children: (RootContent | ElementContent)[]): ElementContent[] {
  const out: ElementContent[] = [];
  for (const child of children) {
    if (child.type === "text") {
      for (const piece of child.value.split(/(\s+)/)) {
        if (piece === "") continue;
        if (/^\s+$/.test(piece)) out.push({ type: "text", value: piece });
        else out.push({ type: "element", tagName: "span", properties: { className: ["tv-word", "tv-word-new"] }, children: [{ type: "text", value: piece }] });
      }
    } else if (child.type === "element") {
      if (!keepsWhole(child)) child.children = wrapWords(child.children);
      out.push(child);
    } else if (child.type !== "doctype") {
      out.push(child as ElementContent);
    }
  }
  return out;
}

export function rehypeWordFade() {
  return (tree: Root) => {
    tree.children = wrapWords(tree.children) as RootContent[];
  };
}
