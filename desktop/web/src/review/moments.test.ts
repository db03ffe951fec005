import { describe, expect, it } from "vitest";
import type { LectureNotes } from "@tarvik/api/records";
import { lectureMoments } from "./moments";

const notesWith = (what: string) => ({ ideas: [], alerts: [{ text: "Quiz on subspaces next week", anchor_ms: 9000, what, when: "next week" }] }) as unknown as LectureNotes;

describe("a due moment", () => {
  it.each([
    ["quiz", "Quiz", "What's due for quiz, and what does it cover?"],
    ["Problem set 3", "Problem set 3", "What's due for Problem set 3, and what does it cover?"],
    ["  ", "Deadline", "What's due for Deadline, and what does it cover?"],
  ])("named %j reads %s", (what, label, question) => {
    expect(lectureMoments([], [], notesWith(what))).toMatchObject([{ kind: "due", label, question }]);
  });
});
