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
  return text.replace(/\n{3,}/g, "\n\n").trim();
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
