import type { ElementContent, Root, RootContent } from "hast";
import { restoreHeldMarks } from "./answer-shape";

// Puts back the stray brackets and emphasis marks that the display Markdown held as private-use characters.
function restore(children: (RootContent | ElementContent)[]) {
  for (const child of children) {
    if (child.type === "text") child.value = restoreHeldMarks(child.value);
    else if (child.type === "element") {
      for (const [key, value] of Object.entries(child.properties)) {
        if (typeof value === "string") child.properties[key] = restoreHeldMarks(value);
      }
      restore(child.children);
    }
  }
}

export function rehypeRestoreHeldMarks() {
  return (tree: Root) => restore(tree.children);
}
