import { describe, expect, it } from "vitest";
import { readyTexts } from "./ready-step";

const NO_MICROPHONE = "No microphone could be opened. Plug one in or check your sound settings.";
const NO_CLASSES = "No classes brought in yet: add them from Home whenever you like.";

describe("the last set-up step", () => {
  it.each([
    ["a heard microphone and classes", "granted", 3, ["You're", "set."], [], "See your classes"],
    ["a microphone the system does not ask for", "unsupported", 1, ["You're", "set."], [], "See your classes"],
    ["a refused microphone", "denied", 2, ["Almost", "set."], [NO_MICROPHONE], "See your classes"],
    ["no classes", "granted", 0, ["You're", "set."], [NO_CLASSES], "Go to Home"],
    ["neither", "denied", 0, ["Almost", "set."], [NO_MICROPHONE, NO_CLASSES], "Go to Home"],
  ] as const)("with %s", (_case, microphone, imported, title, missing, button) => {
    expect(readyTexts(microphone, imported, "linux")).toEqual({ title, missing, button });
  });
});
