// Cuts Markdown into top-level blocks at blank lines, so each block can be rendered on its own. A cut is made only
// where the next line starts at its first column (an indented line may continue a list item) and never inside a
// code fence or a "$$" math block.

export interface MarkdownBlock {
  text: string;
  offset: number;
}

export function markdownBlocks(markdown: string): MarkdownBlock[] {
  const blocks: MarkdownBlock[] = [];
  let start = 0;
  let fence: string | null = null;
  let math = false;
  let lineStart = 0;
  while (lineStart <= markdown.length) {
    const lineEnd = markdown.indexOf("\n", lineStart);
    const end = lineEnd === -1 ? markdown.length : lineEnd;
    const line = markdown.slice(lineStart, end);
    const trimmed = line.trim();
    const fenceMark = /^(`{3,}|~{3,})/.exec(trimmed)?.[1];
    if (fenceMark && (fence === null || (fenceMark[0] === fence[0] && fenceMark.length >= fence.length))) {
      fence = fence === null ? fenceMark : null;
    } else if (fence === null && trimmed === "$$") {
      math = !math;
    }
    const next = lineEnd === -1 ? undefined : markdown[lineEnd + 1];
    if (fence === null && !math && trimmed === "" && lineStart > start && next !== undefined && !/\s/.test(next)) {
      blocks.push({ text: markdown.slice(start, lineStart), offset: start });
      start = lineEnd + 1;
    }
    if (lineEnd === -1) break;
    lineStart = lineEnd + 1;
  }
  if (start < markdown.length || blocks.length === 0) blocks.push({ text: markdown.slice(start), offset: start });
  return blocks;
}
