// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { initialLectureState, type LectureState } from "../lecture/lecture-model";
import type { CardMessage, DiscussionPoint } from "../lecture/messages";
import { ManualClock } from "../shared/logic/manual-clock";
import { PanelContent, type PanelActions } from "./panel-content";
import { FADE_MS, LEAVE_MS } from "./point-rows";
import { rootPerTest } from "../shared/logic/test-root";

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

function show(lecture: LectureState, { showTranscript = true, wide = false, clock = new ManualClock() } = {}) {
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
        clock={clock}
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
    expect(buttons()).toEqual(["Open", "Stop the lecture", "More", "Listening. The lecture shows here.", "Thinking…"]);
  });

  it("unfolds Quit under More, which says whether it is open", () => {
    let quits = 0;
    const withQuit = new Proxy({}, { get: (_, name) => (name === "quit" ? () => (quits += 1) : noop) }) as PanelActions;
    act(() =>
      view.root.render(
        <PanelContent lecture={recording()} stopAsked={false} big={false} wide={false} showTranscript assistChord="" now={0} elsewhere={() => false} actions={withQuit} />,
      ),
    );
    const more = () => view.host.querySelector<HTMLButtonElement>('button[aria-label="More"]')!;
    expect(more().getAttribute("aria-expanded")).toBe("false");
    expect(buttons()).not.toContain("Quit Tarvik");
    click("More");
    expect(more().getAttribute("aria-expanded")).toBe("true");
    expect(view.host.ownerDocument.getElementById(more().getAttribute("aria-controls")!)?.textContent).toBe("Quit Tarvik");
    click("Quit Tarvik");
    expect(quits).toBe(1);
    click("More");
    expect(buttons()).not.toContain("Quit Tarvik");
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

  it.each([
    ["a card", { card: card() }],
    ["a catch-up", { tool: { tool: "catch_up", minutes: 5, status: "ready", markedAtMs: 300_000, now: null, lines: [{ text: "Bases", anchorMs: 2, alert: false }] } }],
    ["questions to ask", { tool: { tool: "suggest", status: "ready", questions: [{ text: "Why a basis?", anchorMs: 2 }] } }],
  ] as const)("offers the wide view in place of Bigger for %s in a discussion", (_case, shown) => {
    show(recording({ mode: { mode: "discussion" }, ...(shown as Partial<LectureState>) }));
    expect(buttons()).toContain("Open wide");
    expect(buttons()).not.toContain("Bigger");
    show(recording(shown as Partial<LectureState>));
    expect(buttons()).toContain("Bigger");
  });

  it("asks once whether the card was useful, and thanks after an answer", () => {
    show(recording({ card: card(), cardAskUseful: true }));
    expect(text()).toContain("Useful?");
    show(recording({ card: card(), cardAskUseful: true, cardFeedback: true }));
    expect(text()).toContain("Thanks, noted.");
  });
});

describe("the discussion view's points", () => {
  const clock = new ManualClock();
  const point = (id: string, state: DiscussionPoint["state"] = "open"): DiscussionPoint => ({ id, text: `Point ${id}`, say: `Say ${id}`, kind: "fact", state });
  const showPoints = (topic: string, items: DiscussionPoint[]) =>
    show(recording({ mode: { mode: "discussion" }, points: { topic, items, nudge: null, atMs: 0 } }), { wide: true, clock });
  const advance = (ms: number) => act(() => clock.advance(ms));
  // Each row as the student sees it: its text, then how it enters or leaves, and whether screen readers skip it.
  const rows = () =>
    [...view.host.querySelectorAll(".cp-point-row")].map((row) =>
      [
        row.querySelector("button")!.firstChild!.nextSibling!.textContent,
        row.classList.contains("cp-point-fading") && "fading",
        row.classList.contains("cp-enter") && (row.classList.contains("cp-enter-after") ? "after" : "now"),
        row.closest("[aria-hidden=true]") && "hidden",
      ]
        .filter(Boolean)
        .join(" "),
    );
  afterEach(() => {
    delete (window as { matchMedia?: unknown }).matchMedia;
  });

  it("lets another topic's list in only once the old rows have left as a block", () => {
    showPoints("Bases", [point("a", "said"), point("b")]);
    expect(rows()).toEqual(["Point a", "Point b now"]);
    const block = view.host.querySelector(".cp-point-rows");
    showPoints("Dimension", [point("c")]);
    expect(rows()).toEqual(["Point a hidden", "Point b hidden"]);
    expect(view.host.querySelector(".cp-point-rows")).toBe(block);
    expect(block?.classList.contains("cp-point-rows-leaving")).toBe(true);
    expect(text()).toContain("Points · Bases");
    advance(LEAVE_MS - 1);
    showPoints("Dimension", [point("c"), point("d")]);
    expect(rows()).toEqual(["Point a hidden", "Point b hidden"]);
    advance(1);
    expect(rows()).toEqual(["Point c now", "Point d now"]);
    expect(text()).toContain("Points · Dimension");
  });

  it("fades a said point that goes in its place, hidden from screen readers, and lets new points enter after it", () => {
    showPoints("Bases", [point("a"), point("b"), point("c")]);
    showPoints("Bases", [point("a"), point("b", "said"), point("c")]);
    advance(1000);
    showPoints("Bases", [point("a"), point("c"), point("d")]);
    expect(rows()).toEqual(["Point a", "Point b fading hidden", "Point c", "Point d after"]);
    advance(FADE_MS - 1);
    expect(rows()).toHaveLength(4);
    advance(1);
    expect(rows()).toEqual(["Point a", "Point c", "Point d after"]);
    showPoints("Bases", [point("a"), point("d"), point("e")]);
    expect(rows()).toEqual(["Point a", "Point d", "Point e now"]);
  });

  it("shows every change at once when motion is reduced", () => {
    window.matchMedia = ((query: string) => ({
      matches: query.includes("reduce"),
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
    })) as unknown as typeof window.matchMedia;
    showPoints("Bases", [point("a"), point("b")]);
    expect(rows()).toEqual(["Point a", "Point b"]);
    showPoints("Bases", [point("a", "said"), point("b")]);
    showPoints("Bases", [point("b"), point("c")]);
    expect(rows()).toEqual(["Point b", "Point c"]);
    showPoints("Dimension", [point("d")]);
    expect(rows()).toEqual(["Point d"]);
  });
});
