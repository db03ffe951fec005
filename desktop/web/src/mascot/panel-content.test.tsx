// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { initialLectureState, type LectureState } from "../lecture/lecture-model";
import type { CardMessage } from "../lecture/messages";
import { PanelContent, type PanelActions } from "./panel-content";
import { rootPerTest } from "../lib/test-root";

const view = rootPerTest();

const noop = () => undefined;
const actions = new Proxy({}, { get: () => noop }) as PanelActions;
const card = (extra: Partial<CardMessage> = {}): CardMessage => ({
  type: "card",
  trigger: "question",
  at_ms: 60_000,
  concept: "bases",
  context: "What is a basis?",
  fragments: [],
  answer: "An independent spanning set",
  key: "spanning",
  ...extra,
});
const recording = (patch: Partial<LectureState> = {}): LectureState => ({ ...initialLectureState(), status: "recording", startedAt: 0, ...patch });

function show(lecture: LectureState, { showTranscript = true, wide = false } = {}) {
  act(() =>
    view.root.render(
      <PanelContent
        lecture={lecture}
        stopAsked={false}
        big={false}
        wide={wide}
        showTranscript={showTranscript}
        assistChord="Super+Shift+Space"
        now={0}
        elsewhere={() => false}
        actions={actions}
      />,
    ),
  );
}
const text = () => view.host.textContent ?? "";
const buttons = () => [...view.host.querySelectorAll("button")].map((button) => button.textContent?.trim() || button.getAttribute("aria-label"));
const click = (label: string) =>
  act(() => [...view.host.querySelectorAll("button")].find((button) => button.getAttribute("aria-label") === label || button.textContent?.trim() === label)!.click());

describe("the panel's content", () => {
  it("shows no cue and one busy button while an assist request waits", () => {
    show(recording({ assist: "asking" }));
    expect(buttons()).toEqual(["Open", "Stop the lecture", "Listening. The lecture shows here.", "Thinking…"]);
  });

  it("pages through the questions asked before, and starts at the card itself for a new card", () => {
    const paged = card({ also: [{ at_ms: 30_000, context: "Is the empty set independent?", answer: "Yes" }] });
    show(recording({ card: paged }));
    expect(text()).toContain("1 of 2");
    click("The next question");
    expect(text()).toContain("“Is the empty set independent?”");
    show(recording({ card: { ...paged, at_ms: 90_000 } }));
    expect(text()).toContain("1 of 2");
    expect(text()).toContain("An independent spanning set");
  });

  it("highlights the first occurrence of the key only", () => {
    show(recording({ card: card({ answer: "Spanning and spanning again", key: "SPANNING" }) }));
    expect([...view.host.querySelectorAll("mark")].map((mark) => mark.textContent)).toEqual(["Spanning"]);
    show(recording({ card: card({ key: "orthogonal" }) }));
    expect(view.host.querySelectorAll("mark")).toHaveLength(0);
  });

  it.each([
    [null, "What you missed"],
    [{ text: "Dimension", anchorMs: 1 }, "Before that"],
  ])("labels a catch-up's bullets by whether it has a now line (%j)", (now, label) => {
    show(recording({ tool: { tool: "catch_up", minutes: 5, status: "ready", markedAtMs: 300_000, now, lines: [{ text: "Bases", anchorMs: 2, alert: false }] } }));
    expect(text()).toContain(label);
    expect(text()).toContain("marked 05:00");
  });

  it("still says it is reconnecting when the student keeps the transcript out of the notch", () => {
    show(recording({ degraded: true }), { showTranscript: false });
    expect(text()).toContain("Reconnecting. Nothing is lost.");
    expect(buttons().filter((label) => label === "Help me answer")).toHaveLength(1);
    expect(view.host.querySelector<HTMLButtonElement>('button[title^="A card to answer"]')?.disabled).toBe(true);
    show(recording(), { showTranscript: false });
    expect(text()).not.toContain("Listening.");
  });

  it("asks once whether the card was useful, and thanks after an answer", () => {
    show(recording({ card: card(), cardAskUseful: true }));
    expect(text()).toContain("Useful?");
    show(recording({ card: card(), cardAskUseful: true, cardFeedback: true }));
    expect(text()).toContain("Thanks, noted.");
  });
});
