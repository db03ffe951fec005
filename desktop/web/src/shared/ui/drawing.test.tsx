// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import type { Clock } from "../logic/clock";
import { ICONS, type IconName } from "./icon-shapes";
import { Icon } from "./icon";
import { useClosingDelay } from "./closing-delay";
import { WordSpans } from "./word-spans";
import { CLASS_SYMBOLS } from "@tarvik/api/records";
import { ClassMark } from "./subject-marks";
import { setReducedMotion } from "./test-motion";
import { rootPerTest } from "../logic/test-root";

const view = rootPerTest();
const render = (element: React.ReactNode) => act(() => view.root.render(element));

// A clock whose scheduled actions run when the test moves time on.
function manualClock() {
  let now = 0;
  const due: { at: number; action: () => void }[] = [];
  const clock: Clock = {
    now: () => now,
    schedule(delay_ms, action) {
      const entry = { at: now + delay_ms, action };
      due.push(entry);
      return () => due.splice(due.indexOf(entry), 1);
    },
  };
  const advance = (ms: number) =>
    act(() => {
      now += ms;
      for (const entry of due.filter((e) => e.at <= now)) {
        due.splice(due.indexOf(entry), 1);
        entry.action();
      }
    });
  return { clock, advance };
}

function Sheet({ open, title, clock, delay_ms }: { open: boolean; title: string; clock: Clock; delay_ms?: number }) {
  const sheet = useClosingDelay(open, title, { clock, ...(delay_ms === undefined ? {} : { delay_ms }) });
  return sheet.rendered ? <p data-closing={sheet.closing}>{sheet.value}</p> : null;
}

describe("closing delay", () => {
  it("keeps a closing element for 180 ms with the value it showed", () => {
    setReducedMotion(false);
    const { clock, advance } = manualClock();
    render(<Sheet open title="Notes" clock={clock} />);
    render(<Sheet open={false} title="" clock={clock} />);
    expect(view.host.innerHTML).toBe('<p data-closing="true">Notes</p>');
    advance(179);
    expect(view.host.textContent).toBe("Notes");
    advance(1);
    expect(view.host.innerHTML).toBe("");
  });

  it("opens again while closing without losing the element", () => {
    setReducedMotion(false);
    const { clock, advance } = manualClock();
    render(<Sheet open title="A" clock={clock} />);
    render(<Sheet open={false} title="" clock={clock} />);
    advance(100);
    render(<Sheet open title="B" clock={clock} />);
    advance(500);
    expect(view.host.innerHTML).toBe('<p data-closing="false">B</p>');
  });

  it.each([
    ["reduced motion", true, undefined],
    ["a delay of 0", false, 0],
  ])("goes at once with %s", (_case, reduced, delay_ms) => {
    setReducedMotion(reduced);
    const { clock } = manualClock();
    render(<Sheet open title="A" clock={clock} delay_ms={delay_ms} />);
    render(<Sheet open={false} title="" clock={clock} delay_ms={delay_ms} />);
    expect(view.host.innerHTML).toBe("");
  });
});

describe("word spans", () => {
  it("draws a span per word with a space before all but the first, and keeps spans whose keys stay", () => {
    render(<WordSpans words={[{ key: "a1", text: "Hear" }, { key: "a2", text: "your", tentative: true }]} tentativeClassName="opacity-60" />);
    const first = view.host.querySelector("span");
    expect(view.host.innerHTML).toBe('<span class="tv-word tv-word-new">Hear</span><span class="tv-word tv-word-new opacity-60"> your</span>');
    render(<WordSpans words={[{ key: "a1", text: "Hear" }, { key: "a2", text: "your" }, { key: "a3", text: "name" }]} />);
    expect(view.host.querySelector("span")).toBe(first);
    expect(view.host.textContent).toBe("Hear your name");
  });
});

describe("icons and marks", () => {
  // The 55 of every system, and the four of the Linux build: the panel's More and Quit, the window's Maximize and
  // Restore.
  it("has the 59 named icons", () => expect(Object.keys(ICONS)).toHaveLength(59));

  it("is an image with a label and hidden from screen readers without one", () => {
    render(
      <>
        <Icon name={"gearshape" satisfies IconName} label="Settings" />
        <Icon name="xmark" size={20} strokeWidth={2} />
      </>,
    );
    const [labelled, plain] = view.host.querySelectorAll("svg");
    expect([labelled!.getAttribute("role"), labelled!.getAttribute("aria-label"), labelled!.getAttribute("width")]).toEqual(["img", "Settings", "16"]);
    expect([plain!.getAttribute("aria-hidden"), plain!.getAttribute("focusable"), plain!.getAttribute("stroke-width")]).toEqual(["true", "false", "2"]);
  });

  it("draws every subject mark hidden from screen readers", () => {
    render(CLASS_SYMBOLS.map((symbol) => <ClassMark key={symbol} symbol={symbol} color="teal" />));
    const marks = [...view.host.querySelectorAll("svg.tv-mark")];
    expect(marks.map((mark) => mark.getAttribute("data-mark"))).toEqual([...CLASS_SYMBOLS]);
    expect(marks.every((mark) => mark.getAttribute("aria-hidden") === "true" && mark.querySelector("path"))).toBe(true);
  });
});
