import { cleanLinksAndTimes } from "./answer-cleanup";

// How an answer from the service is turned into what the thread shows, copies and sends back as history.

const UNWRAPPED = new Set(["mathbb", "mathbf", "mathrm", "mathcal", "mathit", "text", "operatorname"]);

const SYMBOLS: Record<string, string> = {
  times: "×",
  cdot: "·",
  le: "≤",
  leq: "≤",
  ge: "≥",
  geq: "≥",
  neq: "≠",
  ne: "≠",
  in: "∈",
  notin: "∉",
  subset: "⊂",
  subseteq: "⊆",
  cup: "∪",
  cap: "∩",
  to: "→",
  rightarrow: "→",
  Rightarrow: "⇒",
  iff: "⇔",
  infty: "∞",
  pm: "±",
  approx: "≈",
  sum: "Σ",
  lambda: "λ",
  alpha: "α",
  beta: "β",
  theta: "θ",
  pi: "π",
  sigma: "σ",
  mu: "μ",
  psi: "ψ",
  hbar: "ℏ",
  partial: "∂",
  ldots: "…",
  dots: "…",
  quad: " ",
};

const SUPERSCRIPTS: Record<string, string> = {
  "0": "⁰",
  "1": "¹",
  "2": "²",
  "3": "³",
  "4": "⁴",
  "5": "⁵",
  "6": "⁶",
  "7": "⁷",
  "8": "⁸",
  "9": "⁹",
  "+": "⁺",
  "-": "⁻",
  T: "ᵀ",
  i: "ⁱ",
  k: "ᵏ",
  m: "ᵐ",
  n: "ⁿ",
  x: "ˣ",
};

const isLetter = (c: string | undefined) => c !== undefined && ((c >= "a" && c <= "z") || (c >= "A" && c <= "Z"));
const isWordChar = (c: string | undefined) => c !== undefined && /[\p{L}\p{N}]/u.test(c);

function superscript(text: string): string | null {
  let out = "";
  for (const c of text) {
    const form = SUPERSCRIPTS[c];
    if (form === undefined) return null;
    out += form;
  }
  return out === "" ? null : out;
}

// The "}" that closes the flat group opened at `open`, or -1 (also for a nested group). The scan stops at the
// next brace, so the scans of successive groups never overlap.
function groupClose(source: string, open: number): number {
  for (let i = open + 1; i < source.length; i++) {
    if (source[i] === "}") return i;
    if (source[i] === "{") return -1;
  }
  return -1;
}

// TeX and emphasis out of an answer, in one scan.
function plainTex(source: string): string {
  const out: string[] = [];
  let i = 0;
  while (i < source.length) {
    const c = source[i]!;
    if (c === "*" || c === "$") {
      i++;
      continue;
    }
    if (c === "_") {
      // An underscore inside a word (snake_case) is text; at a word's edge it marks italics.
      if (!(isWordChar(source[i - 1]) && isWordChar(source[i + 1]))) {
        i++;
        continue;
      }
    }
    if (c === "\\") {
      const next = source[i + 1];
      if (next === "[" || next === "]" || next === "(" || next === ")") {
        i += 2;
        continue;
      }
      if (next === ",") {
        out.push(" ");
        i += 2;
        continue;
      }
      let j = i + 1;
      while (isLetter(source[j])) j++;
      const name = source.slice(i + 1, j);
      if (name !== "" && UNWRAPPED.has(name) && source[j] === "{") {
        const close = groupClose(source, j);
        if (close !== -1) {
          out.push(source.slice(j + 1, close));
          i = close + 1;
          continue;
        }
      }
      const symbol = name === "" ? undefined : SYMBOLS[name];
      if (symbol !== undefined) {
        out.push(symbol);
        i = j;
        continue;
      }
      out.push(source.slice(i, Math.max(j, i + 1)));
      i = Math.max(j, i + 1);
      continue;
    }
    if (c === "^") {
      if (source[i + 1] === "{") {
        const close = groupClose(source, i + 1);
        const raised = close === -1 ? null : superscript(source.slice(i + 2, close));
        if (raised !== null) {
          out.push(raised);
          i = close + 1;
          continue;
        }
      } else {
        const raised = source[i + 1] === undefined ? null : superscript(source[i + 1]!);
        if (raised !== null) {
          out.push(raised);
          i += 2;
          continue;
        }
      }
    }
    // Copy the run up to the next character that needs a look.
    let j = i + 1;
    while (j < source.length && !"*$_\\^".includes(source[j]!)) j++;
    out.push(source.slice(i, j));
    i = j;
  }
  return out.join("");
}

// The answer as plain text: for copying, for the history sent back, and for note texts.
export function plainText(answer: string): string {
  return cleanLinksAndTimes(plainTex(answer));
}

// Text between `open` and `close` rewritten by `wrap`; an opening without its close stays as it is.
function rewrapDelimited(source: string, open: string, close: string, wrap: (inner: string) => string): string {
  const out: string[] = [];
  let from = 0;
  for (;;) {
    const start = source.indexOf(open, from);
    if (start === -1) break;
    const end = source.indexOf(close, start + open.length);
    if (end === -1) break;
    out.push(source.slice(from, start), wrap(source.slice(start + open.length, end).trim()));
    from = end + close.length;
  }
  out.push(source.slice(from));
  return out.join("");
}

// The Markdown the thread renders. Math is written with "$$" only.
export function displayMarkdown(answer: string): string {
  let text = cleanLinksAndTimes(answer);
  text = rewrapDelimited(text, "\\[", "\\]", (inner) => `\n\n$$\n${inner}\n$$\n\n`);
  text = rewrapDelimited(text, "\\(", "\\)", (inner) => `$$${inner}$$`);
  return holdStrayMarks(text.replace(/\n{3,}/g, "\n\n").trim());
}

// Links in Markdown form that are left after the clean-up become their text (images go), and then brackets
// (outside code and math), runs of emphasis marks between white space inside a line, and emphasis marks past a
// paragraph's budget stand in the Markdown as
// private-use characters that the parser reads as plain text; `restoreHeldMarks` turns them back in the rendered
// text. Such marks mean nothing to Markdown any more, but the parser pays for each one: thousands cost more than a
// frame, and every "]" looks back through the whole text for its opening.
export const HELD_OPEN = "\uE000";
export const HELD_CLOSE = "\uE001";
export const HELD_STAR = "\uE002";
export const HELD_LINE = "\uE003";
export const HELD_TILDE = "\uE004";
// Emphasis marks that the parser matches per paragraph; beyond these, marks show as written. Matching them costs
// the parser time that grows with the square of their number.
export const EMPHASIS_RUNS_MAX = 120;
const HELD_MARK: Record<string, string> = { "*": HELD_STAR, _: HELD_LINE, "~": HELD_TILDE };

export function holdStrayMarks(markdown: string): string {
  const out: string[] = [];
  let from = 0;
  let i = 0;
  let lineStart = true;
  // Only white space so far on this line: marks there may be a list bullet or a rule.
  let lineBlank = true;
  let fence: string | null = null;
  let emphasisRuns = 0;
  const hold = (at: number, stand_in: string) => {
    out.push(markdown.slice(from, at), stand_in);
    from = at + 1;
  };
  const holdRun = (at: number, run: number, c: string) => {
    out.push(markdown.slice(from, at), HELD_MARK[c]!.repeat(run));
    from = at + run;
  };
  while (i < markdown.length) {
    const c = markdown[i]!;
    if (lineStart && (c === "`" || c === "~")) {
      const run = runOf(markdown, i, c);
      if (run >= 3 && (fence === null || (fence[0] === c && run >= fence.length))) {
        fence = fence === null ? c.repeat(run) : null;
        i += run;
        lineStart = false;
        continue;
      }
    }
    if (lineStart && isRule(markdown, i)) {
      const end = markdown.indexOf("\n", i);
      i = end === -1 ? markdown.length : end;
      continue;
    }
    lineStart = c === "\n";
    const blankBefore = lineBlank;
    if (lineStart && blankBefore) emphasisRuns = 0;
    lineBlank = lineStart || (lineBlank && (c === " " || c === "\t"));
    if (fence !== null) {
      i++;
      continue;
    }
    if (c === "\\") {
      i += 2;
      continue;
    }
    if (c === "`") {
      // An inline code span runs to the next run of as many back-ticks.
      const run = runOf(markdown, i, "`");
      const close = markdown.indexOf("`".repeat(run), i + run);
      i = close === -1 ? i + run : close + run;
      continue;
    }
    if (c === "$" && markdown[i + 1] === "$") {
      const close = markdown.indexOf("$$", i + 2);
      i = close === -1 ? i + 2 : close + 2;
      continue;
    }
    if (c === "[") {
      const end = wholeLinkEnd(markdown, i);
      if (end === -1) {
        hold(i, HELD_OPEN);
        i++;
        continue;
      }
      // A link that is left is not a web link (those became text above): it shows its text; an image shows nothing.
      const image = markdown[i - 1] === "!";
      out.push(markdown.slice(from, image ? i - 1 : i));
      if (!image) out.push(markdown.slice(i + 1, markdown.indexOf("]", i)));
      from = end;
      i = end;
      continue;
    }
    if (c === "]") hold(i, HELD_CLOSE);
    if (c === "*" || c === "_" || c === "~") {
      const run = runOf(markdown, i, c);
      if (c === "~" && run < 2) {
        i++;
        continue;
      }
      // A run at a line's start may be a bullet. One with white space on both sides can neither open nor close
      // emphasis; past the paragraph's budget, runs show as written.
      const spaced = /\s/.test(markdown[i - 1] ?? "\n") && (i + run === markdown.length || /\s/.test(markdown[i + run]!));
      if (!blankBefore && (spaced || ++emphasisRuns > EMPHASIS_RUNS_MAX)) holdRun(i, run, c);
      i += run;
      continue;
    }
    i++;
  }
  out.push(markdown.slice(from));
  return out.join("");
}

const HELD = /[\uE000-\uE004]/g;
const HELD_AS: Record<string, string> = { [HELD_OPEN]: "[", [HELD_CLOSE]: "]", [HELD_STAR]: "*", [HELD_LINE]: "_", [HELD_TILDE]: "~" };

export const restoreHeldMarks = (text: string) => text.replace(HELD, (held) => HELD_AS[held]!);

// A thematic break ("***", "_ _ _", "- - -") from `at` to the end of its line.
function isRule(text: string, at: number): boolean {
  let mark = "";
  let count = 0;
  for (let i = at; i < text.length && text[i] !== "\n"; i++) {
    const c = text[i]!;
    if (c === " " || c === "\t") continue;
    if (mark === "" && (c === "*" || c === "_" || c === "-")) mark = c;
    if (c !== mark) return false;
    count++;
  }
  return count >= 3;
}

function runOf(text: string, at: number, c: string): number {
  let end = at;
  while (text[end] === c) end++;
  return end - at;
}

// `[text](address)` on one line at `at`: the index after it, or -1. Stops at the next bracket, so attempts never
// read the same text twice.
function wholeLinkEnd(text: string, at: number): number {
  let i = at + 1;
  while (i < text.length && text[i] !== "]" && text[i] !== "[" && text[i] !== "\n") i++;
  if (text[i] !== "]" || text[i + 1] !== "(") return -1;
  i += 2;
  const start = i;
  while (i < text.length && text[i] !== ")" && !/[\s()[\]]/.test(text[i]!)) i++;
  return text[i] === ")" && i > start ? i + 1 : -1;
}

// The first sentence: up to the first ".", "!" or "?" before white space or the end.
export function firstSentence(text: string): string {
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if ((c === "." || c === "!" || c === "?") && (i + 1 === text.length || /\s/.test(text[i + 1]!))) return text.slice(0, i + 1);
  }
  return text;
}

const NOT_IN = /(?:\bnot|n't) (?:in|covered in|mentioned in|anywhere in) the (?:transcript|lecture)\b(?!')/;
const DOES_NOT_SAY = /\bthe (?:transcript|lecture) (?:does not|doesn't|did not|didn't) (?:say|mention|cover|include|contain|give)\b/;

// Whether an answer opens by saying the lecture does not cover the point.
export function saysNotCovered(answer: string): boolean {
  const sentence = firstSentence(answer.replaceAll("\u2019", "'"))
    .toLowerCase()
    .split(/\s+/)
    .filter((word) => word !== "")
    .join(" ");
  return NOT_IN.test(sentence) || DOES_NOT_SAY.test(sentence);
}

// A streamed prefix made safe to render: no half-open math, bold or inline code.
export function balancedPrefix(prefix: string): string {
  let text = prefix;
  const lastMath = text.lastIndexOf("$$");
  if (lastMath !== -1 && countOf(text, "$$") % 2 === 1) text = text.slice(0, lastMath);
  const { bold, ticks } = marksOutsideFences(text);
  if (bold % 2 === 1) text = text.endsWith("**") ? text.slice(0, -2) : text + "**";
  if (ticks % 2 === 1) text += "`";
  return text;
}

function countOf(text: string, needle: string): number {
  let count = 0;
  for (let at = text.indexOf(needle); at !== -1; at = text.indexOf(needle, at + needle.length)) count++;
  return count;
}

// "**" pairs and single back-ticks outside ``` fences.
function marksOutsideFences(text: string): { bold: number; ticks: number } {
  let bold = 0;
  let ticks = 0;
  let fenced = false;
  let i = 0;
  while (i < text.length) {
    if (text[i] === "`") {
      let j = i;
      while (text[j] === "`") j++;
      const run = j - i;
      if (run >= 3) fenced = !fenced;
      else if (!fenced && run === 1) ticks++;
      i = j;
      continue;
    }
    if (!fenced && text[i] === "*" && text[i + 1] === "*") {
      bold++;
      i += 2;
      continue;
    }
    i++;
  }
  return { bold, ticks };
}
