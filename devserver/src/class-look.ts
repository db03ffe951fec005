// A new class's look as the service picks it: the subject mark its name suggests, and a colour no other class
// wears yet (in the colours' order, round again when all are taken). Classes of the same course are told apart
// from twins by their names, written out the same way.
import { CLASS_COLORS, type ClassColor, type ClassRecord, type ClassSymbol } from "@tarvik/api/records";

// In the marks' own order, so "Mathematical Economics" is math; a name that suggests nothing is math too.
const SUBJECTS: [ClassSymbol, RegExp][] = [
  ["math", /\b(math\w*|algebra|calculus|geometry|statistic\w*|probability|arithmetic)\b/],
  ["psychology", /\b(psych\w*|cognitive|neuroscience|behaviou?r\w*)\b/],
  ["chemistry", /\b(chem\w*|biochem\w*)\b/],
  ["biology", /\b(bio\w*|genetic\w*|ecology|anatomy|physiology|zoology|botany)\b/],
  ["physics", /\b(physic\w*|mechanics|astronom\w*|thermodynamic\w*|optics|signals?)\b/],
  ["history", /\b(histor\w*|civili[sz]ation\w*|ancient|medieval)\b/],
  ["literature", /\b(literat\w*|writing|rhetoric|english|poetry|novel\w*|shakespeare)\b/],
  ["economics", /\b((?:micro|macro)?econ\w*|finance|accounting|business|marketing)\b/],
  ["code", /\b(comput\w*|programming|software|algorithms?|coding|data structures)\b/],
  ["languages", /\b(spanish|french|german|chinese|japanese|italian|latin|arabic|languages?|linguistic\w*)\b/],
  ["art", /\b(art|arts|design|drawing|painting|sculpture|photography)\b/],
  ["music", /\b(music\w*|harmony|orchestra\w*|choir|composition)\b/],
];

export function symbolFor(name: string): ClassSymbol {
  const lower = name.toLowerCase();
  return SUBJECTS.find(([, words]) => words.test(lower))?.[0] ?? "math";
}

export function freeColor(classes: readonly ClassRecord[]): ClassColor {
  const used = new Set(classes.map((record) => record.color));
  return CLASS_COLORS.find((color) => !used.has(color)) ?? CLASS_COLORS[classes.length % CLASS_COLORS.length]!;
}

const SHORT_FORMS: Record<string, string> = {
  intro: "introduction", psych: "psychology", chem: "chemistry", bio: "biology", econ: "economics",
  calc: "calculus", stats: "statistics", lit: "literature", hist: "history", "&": "and",
};
const FILLERS = new Set(["to", "of", "the", "and", "in", "a", "an"]);

// "Intro to Psychology" and "Introduction to Psychology" are one course.
export function sameCourse(a: string, b: string): boolean {
  const written = (name: string) =>
    (name.toLowerCase().match(/[\p{L}\p{N}]+|&/gu) ?? [])
      .map((word) => SHORT_FORMS[word] ?? word)
      .filter((word) => !FILLERS.has(word))
      .join(" ");
  return written(a) === written(b);
}
