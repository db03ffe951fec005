import type { Element, ElementContent, Root, RootContent } from "hast";

// Math from remark-math arrives as code elements marked "math-inline" or "math-display" (a display one inside a
// pre). They become holders that name their TeX; the page typesets each into its holder through the DOM, since
// the content security policy refuses the style attributes that parsing KaTeX's HTML text would need.

export const MATH_HOLDER = "tv-math";

const classesOf = (element: Element): string[] => {
  const value: unknown = element.properties?.className;
  return Array.isArray(value) ? value.map(String) : String(value ?? "").split(" ");
};

const textOf = (node: ElementContent | RootContent): string =>
  node.type === "text" ? node.value : node.type === "element" ? node.children.map(textOf).join("") : "";

function mathOf(element: Element): { tex: string; display: boolean } | null {
  if (element.tagName === "pre" && element.children.length === 1) {
    const inner = element.children[0]!;
    if (inner.type === "element" && classesOf(inner).includes("math-display")) return { tex: textOf(inner), display: true };
  }
  if (element.tagName === "code") {
    const classes = classesOf(element);
    if (classes.includes("math-display")) return { tex: textOf(element), display: true };
    if (classes.includes("math-inline")) return { tex: textOf(element), display: false };
  }
  return null;
}

function replace(children: (RootContent | ElementContent)[]) {
  children.forEach((child, index) => {
    if (child.type !== "element") return;
    const math = mathOf(child);
    if (math) {
      children[index] = {
        type: "element",
        tagName: math.display ? "div" : "span",
        properties: { className: [MATH_HOLDER], dataTex: math.tex, dataDisplay: math.display ? "true" : "false" },
        children: [],
      };
    } else {
      replace(child.children);
    }
  });
}

export function rehypeMathHolders() {
  return (tree: Root) => replace(tree.children);
}
