// For component tests of cover screens in jsdom, which lays nothing out and runs no animations: a page laid out
// by the test, the look the mascot's figure was given, and the beats it played.
import { vi } from "vitest";
import { BEATS, type Beat, type Box } from "./cover-mascot";

// Boxes by element (none: an empty box); the hidden probe that measures a field's text is `letter_px` a letter.
export function layOut(boxFor: (element: HTMLElement) => Box | null, letter_px: number) {
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const probe = this.style.visibility === "hidden" ? { left: 0, top: 0, width: letter_px * (this.textContent ?? "").length, height: 20 } : null;
    const box = probe ?? boxFor(this) ?? { left: 0, top: 0, width: 0, height: 0 };
    return { ...box, x: box.left, y: box.top, right: box.left + box.width, bottom: box.top + box.height, toJSON: () => box } as DOMRect;
  });
}

// Records every web animation started; `beats()` names each beat once (by the body's animation, or by the first
// eye's for a beat that leaves the body still).
export function recordAnimations() {
  const animate = vi.fn((_keyframes: Keyframe[]) => ({ onfinish: null, oncancel: null }));
  (Element.prototype as unknown as { animate: unknown }).animate = animate;
  return {
    clear: () => animate.mockClear(),
    beats: (): Beat[] =>
      animate.mock.calls.flatMap(([keyframes], call) => {
        const on = animate.mock.contexts[call] as Element;
        const beat = (Object.keys(BEATS) as Beat[]).find((name) => (BEATS[name].body ?? BEATS[name].eyes)?.keyframes === keyframes);
        return beat && (on.classList.contains("fig-cube-body") || on === document.querySelector(".fig-cube-eye > svg")) ? [beat] : [];
      }),
  };
}

export function writtenLook(): [number, number] {
  const cube = document.querySelector<HTMLElement>(".fig-cover-mascot .fig-cube")!;
  return [Number(cube.style.getPropertyValue("--tv-look-x")), Number(cube.style.getPropertyValue("--tv-look-y"))];
}
