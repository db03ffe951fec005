// @vitest-environment jsdom
import { act } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { ManualClock } from "../shared/logic/manual-clock";
import { rootPerTest } from "../shared/logic/test-root";
import { setReducedMotion } from "../shared/ui/test-motion";
import type { ShownTurn } from "./shown-turn";
import { Thread, type ThreadActions } from "./thread";

const view = rootPerTest();
afterEach(() => vi.restoreAllMocks());

const question = (id: string): ShownTurn => ({ id, role: "student", text: "Why?", markdown: "", status: "done", cites: [], invented: [], sources: [], web: false, offerElsewhere: false });
const actions = { clock: new ManualClock(), sheetMs: null, elsewhere: null } as unknown as ThreadActions;

it.each([
  [false, "smooth"],
  [true, "auto"],
])("brings a new question to the top, smoothly only without reduced motion (reduced: %s)", (reduced, behavior) => {
  setReducedMotion(reduced);
  const scrolled = vi.fn();
  Element.prototype.scrollIntoView = scrolled;
  act(() => view.root.render(<Thread turns={[question("q1")]} actions={actions} />));
  act(() => view.root.render(<Thread turns={[question("q1"), question("q2")]} actions={actions} />));
  expect(scrolled).toHaveBeenCalledExactlyOnceWith({ block: "start", behavior });
});
