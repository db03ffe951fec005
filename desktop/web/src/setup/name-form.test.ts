import { describe, expect, it } from "vitest";
import { nameVariants } from "../shared/logic/name-variants";
import {
  alsoListensFor,
  editNameField,
  EMPTY_NAME_FORM,
  formFromName,
  nameFromForm,
  splitSpellings,
  withoutSpelling,
  withSpelling,
  type NameForm,
} from "./name-form";

const typed = (first: string, nickname = "", last = ""): NameForm => {
  let form = editNameField(EMPTY_NAME_FORM, "first", first);
  if (nickname) form = editNameField(form, "nickname", nickname);
  if (last) form = editNameField(form, "last", last);
  return form;
};

describe("spellings made from the name", () => {
  it.each([
    [["Sophie"], "Sophie, Sofie, Sophy"],
    [["Katherine", "Kathy", "Smith"], "Katherine, Kathy, Smith, Catherine, Katheryne, Cathy, Kathie"],
    [["Phillip"], "Phillip, Fillip, Phyllip, Philip"],
    [["Jordan"], "Jordan, Jordane"],
    [["stefan"], "Stefan, Stephan, Stefane"],
    [["  "], ""],
  ])("%j gives %s", (names, spellings) => {
    expect(typed(...(names as [string, string?, string?])).spellings).toBe(spellings);
  });

  it("never makes a one-letter form nor more than twelve", () => {
    expect(nameVariants("A", "B", "C")).toEqual([]);
    expect(nameVariants("Christopher", "Cassie", "Phillipps").length).toBeLessThanOrEqual(12);
    expect(nameVariants("Christopher", "Cassie", "Phillipps").every((form) => form.length >= 2)).toBe(true);
  });
});

describe("removing and restoring spellings", () => {
  it("a removed generated spelling stays out when the last name changes", () => {
    const form = editNameField(withoutSpelling(typed("Sophie"), "sofie"), "last", "Marsh");
    expect(splitSpellings(form.spellings)).toEqual(["Sophie", "Marsh", "Sophy"]);
  });

  it("a removed first name comes back at the next name change, and a save before it sends the list without it", () => {
    const removed = withoutSpelling(typed("Sophie"), "Sophie");
    expect(nameFromForm(removed)?.variants).toEqual(["Sofie", "Sophy"]);
    expect(splitSpellings(editNameField(removed, "last", "Marsh").spellings)).toEqual(["Sophie", "Marsh", "Sofie", "Sophy"]);
  });

  it("removing the last spelling brings back the generated ones", () => {
    let form = typed("Jo");
    form = withoutSpelling(form, "Jo");
    expect(form.spellings).toBe("Jo");
  });

  it("an own spelling survives name edits; a thirteenth has no effect", () => {
    let form = withSpelling(typed("Sophie"), "Soph");
    form = editNameField(form, "last", "Marsh");
    expect(splitSpellings(form.spellings)).toEqual(["Sophie", "Marsh", "Sofie", "Sophy", "Soph"]);
    for (let n = 0; n < 7; n++) form = withSpelling(form, `Extra${n}`);
    expect(splitSpellings(form.spellings)).toHaveLength(12);
    expect(withSpelling(form, "Thirteenth")).toEqual(form);
  });

  it("over twelve after an edit, generated spellings give way to own ones and protected names", () => {
    let form = typed("Sophie");
    for (const extra of ["Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh", "Ii"]) form = withSpelling(form, extra);
    form = editNameField(form, "nickname", "Phia");
    const list = splitSpellings(form.spellings);
    expect(list).toHaveLength(12);
    expect(list).toEqual(expect.arrayContaining(["Sophie", "Phia", "Ii"]));
  });

  it("also-listens-for leaves out the three names", () => {
    expect(alsoListensFor(typed("Katherine", "Kathy", "Smith"))).toEqual(["Catherine", "Katheryne", "Cathy", "Kathie"]);
  });
});

describe("the record and back", () => {
  it("needs a first name and a spelling", () => {
    expect(nameFromForm(EMPTY_NAME_FORM)).toBeNull();
    expect(nameFromForm({ ...typed("Ada"), spellings: " , " })).toBeNull();
    expect(nameFromForm(typed(" Ada ", " ", "Lovelace"))).toEqual({ first: "Ada", nickname: null, last: "Lovelace", variants: ["Ada", "Lovelace"] });
  });

  it("a loaded record keeps its removals only when it was made from this name", () => {
    const made = formFromName({ first: "Sophie", nickname: null, last: null, variants: ["Sophie", "Sophy", "Soph"] });
    expect(made.removed).toEqual(["sofie"]);
    expect(made.own).toEqual(["Soph"]);
    expect(editNameField(made, "last", "Marsh").spellings).toBe("Sophie, Marsh, Sophy, Soph");
    const foreign = formFromName({ first: "Sophie", nickname: null, last: "Marsh", variants: ["Marsh"] });
    expect(foreign.removed).toEqual([]);
    expect(formFromName(null)).toEqual(EMPTY_NAME_FORM);
  });
});
