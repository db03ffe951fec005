import type { NameRecord } from "@tarvik/api/records";
import type { NameBody } from "@tarvik/api/requests";
import { NAME_VARIANTS_MAX, nameVariants } from "../shared/logic/name-variants";

// The name the student is called by and the spellings the lecture service listens for. The set-up screens and
// the settings' name tab share these rules.

export const SPELLINGS_MAX = NAME_VARIANTS_MAX;
export const SPELLING_SEPARATOR = ", ";

export interface NameForm {
  first: string;
  nickname: string;
  last: string;
  // The spellings listened for, as one text.
  spellings: string;
  // Spellings the student added that the generator does not make, as typed.
  own: string[];
  // Generated spellings the student took out, lower-cased.
  removed: string[];
}

export type NameField = "first" | "nickname" | "last";

export const EMPTY_NAME_FORM: Readonly<NameForm> = { first: "", nickname: "", last: "", spellings: "", own: [], removed: [] };

export const spellingKey = (text: string) => text.trim().toLowerCase();
const isBlank = (text: string) => text.trim() === "";

// Trimmed, without empty entries, the first of each key as written.
export function distinctTexts(list: readonly (string | null | undefined)[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const entry of list) {
    const text = (entry ?? "").trim();
    const key = text.toLowerCase();
    if (text === "" || seen.has(key)) continue;
    seen.add(key);
    kept.push(text);
  }
  return kept;
}

export function splitSpellings(text: string): string[] {
  return distinctTexts(text.split(",")).slice(0, SPELLINGS_MAX);
}

export function generatedSpellings(form: NameForm): string[] {
  if (isBlank(form.first)) return [];
  return nameVariants(form.first, isBlank(form.nickname) ? null : form.nickname, isBlank(form.last) ? null : form.last);
}

// The first name and nickname always come back when a name field changes, even after the student took them out.
function protectedKeys(form: NameForm): Set<string> {
  return new Set(distinctTexts([form.first, form.nickname]).filter((name) => name.length >= 2).map(spellingKey));
}

// Over the limit, entries `keep` rejects go first, from the end of the list.
export function capSpellings(list: readonly string[], keep: (entry: string) => boolean): string[] {
  const kept = [...list];
  for (let index = kept.length - 1; index >= 0 && kept.length > SPELLINGS_MAX; index--) {
    if (!keep(kept[index]!)) kept.splice(index, 1);
  }
  return kept.slice(0, SPELLINGS_MAX);
}

export function formSpellings(form: NameForm): string[] {
  const guarded = protectedKeys(form);
  const removed = new Set(form.removed);
  const ownKeys = new Set(form.own.map(spellingKey));
  const generated = generatedSpellings(form).filter((text) => guarded.has(spellingKey(text)) || !removed.has(spellingKey(text)));
  return capSpellings(distinctTexts([...generated, ...form.own]), (entry) => guarded.has(spellingKey(entry)) || ownKeys.has(spellingKey(entry)));
}

export function editNameField(form: NameForm, field: NameField, text: string): NameForm {
  const edited = { ...form, [field]: text };
  return { ...edited, spellings: formSpellings(edited).join(SPELLING_SEPARATOR) };
}

export function editSpellings(form: NameForm, text: string): NameForm {
  if (isBlank(text)) return { ...form, spellings: generatedSpellings(form).join(SPELLING_SEPARATOR), own: [], removed: [] };
  const oldKeys = new Set(splitSpellings(form.spellings).map(spellingKey));
  const entries = splitSpellings(text);
  const newKeys = new Set(entries.map(spellingKey));
  const generatedKeys = new Set(generatedSpellings(form).map(spellingKey));
  const dropped = [...oldKeys].filter((key) => !newKeys.has(key));
  const added = entries.filter((entry) => !oldKeys.has(spellingKey(entry)) && !generatedKeys.has(spellingKey(entry)));
  const droppedKeys = new Set(dropped);
  return {
    ...form,
    spellings: text,
    own: distinctTexts([...form.own.filter((entry) => !droppedKeys.has(spellingKey(entry))), ...added]),
    removed: distinctTexts([...form.removed, ...dropped]).filter((key) => !newKeys.has(spellingKey(key))),
  };
}

// The spelling list with one more entry; a thirteenth entry falls off the end.
export function withSpelling(form: NameForm, text: string): NameForm {
  return editSpellings(form, splitSpellings(form.spellings + SPELLING_SEPARATOR + text).join(SPELLING_SEPARATOR));
}

// The spelling list without the entries equal to `text` ignoring case; an emptied list takes the generated ones.
export function withoutSpelling(form: NameForm, text: string): NameForm {
  const key = text.toLowerCase();
  const rest = splitSpellings(form.spellings).filter((entry) => entry.toLowerCase() !== key);
  return editSpellings(form, rest.join(SPELLING_SEPARATOR));
}

export function alsoListensFor(form: NameForm): string[] {
  const names = new Set([form.first, form.nickname, form.last].map(spellingKey));
  return splitSpellings(form.spellings).filter((entry) => !names.has(spellingKey(entry)));
}

export function nameFromForm(form: NameForm): NameBody | null {
  const variants = splitSpellings(form.spellings);
  if (isBlank(form.first) || variants.length === 0) return null;
  const optional = (text: string) => (isBlank(text) ? null : text.trim());
  return { first: form.first.trim(), nickname: optional(form.nickname), last: optional(form.last), variants };
}

export function formFromName(record: NameRecord["name"]): NameForm {
  if (record === null) return { ...EMPTY_NAME_FORM };
  const names = { first: record.first, nickname: record.nickname ?? "", last: record.last ?? "" };
  const variants = distinctTexts(record.variants);
  const variantKeys = new Set(variants.map(spellingKey));
  const generated = generatedSpellings({ ...EMPTY_NAME_FORM, ...names });
  const generatedKeys = new Set(generated.map(spellingKey));
  // Removals only count when the list was made from this name at all.
  const fromThisName = nameVariants(record.first, record.nickname).some((form) => variantKeys.has(spellingKey(form)));
  return {
    ...names,
    spellings: variants.join(SPELLING_SEPARATOR),
    own: variants.filter((entry) => !generatedKeys.has(spellingKey(entry))),
    removed: fromThisName ? generated.map(spellingKey).filter((key) => !variantKeys.has(key)) : [],
  };
}
