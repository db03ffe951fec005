// The forms under which a name may show up in a transcript: the names themselves, then single spelling rewrites
// of the first name and the nickname. The live lecture finds names with it; the name forms send it as spellings.

export const NAME_VARIANTS_MAX = 12;
const MIN_FORM_CHARS = 2;

const VOWEL = "aeiou";
const isVowel = (letter: string | undefined) => letter !== undefined && VOWEL.includes(letter);

// Each rewrite works on the lower-cased name and answers the same text when it does not apply.
const REWRITES: ((name: string) => string)[] = [
  (name) => name.replace(/^s(?=[eiy])/, "c"),
  (name) => name.replace(/^c(?=[eiy])/, "s"),
  (name) => name.replace(/^c(?=[aou])/, "k"),
  (name) => name.replace(/^k/, "c"),
  (name) => name.replaceAll("ph", "f"),
  (name) => name.replace(/(?<!p)f/g, "ph"),
  (name) => name.replace(/i(?=[^aeiou]+[aeiou])/, "y"),
  (name) => name.replace(/y(?=[^aeiou])/, "i"),
  (name) => name.replace(/ie$/, "y"),
  (name) => (name.endsWith("y") && name.length >= 2 && !isVowel(name.at(-2)) ? name.slice(0, -1) + "ie" : name),
  (name) => (/^[a-z]{3,}[aeiou]n$/.test(name) ? name + "e" : name),
  (name) => name.replace(/([bcdfglmnprst])\1/g, "$1"),
];

const capitalised = (name: string) => name.charAt(0).toUpperCase() + name.slice(1).toLowerCase();

export function nameVariants(first: string, nickname?: string | null, last?: string | null): string[] {
  const names = [first, nickname ?? "", last ?? ""].map((name) => name.trim());
  const rewritten = [names[0]!, names[1]!]
    .filter((name) => name !== "")
    .flatMap((name) => REWRITES.map((rewrite) => rewrite(name.toLowerCase())));
  const seen = new Set<string>();
  const forms: string[] = [];
  for (const candidate of [...names.filter((name) => name !== ""), ...rewritten]) {
    const form = capitalised(candidate);
    const key = form.toLowerCase();
    if (form.length < MIN_FORM_CHARS || seen.has(key)) continue;
    seen.add(key);
    forms.push(form);
    if (forms.length === NAME_VARIANTS_MAX) break;
  }
  return forms;
}
