import type { Clock } from "../shared/logic/clock";

export interface Presence {
  visible: boolean;
  focused: boolean;
}

export interface PresenceInputs {
  isShown: () => Promise<boolean>;
  clock: Clock;
  win: Window;
  doc: Document;
}

// Activity reports come at most this often; focus, blur and visibility changes always report.
export const ACTIVITY_REPORT_INTERVAL_MS = 1000;

// Tells whether this window is seen and focused. Returns the stop function.
export function trackPresence(inputs: PresenceInputs, report: (presence: Presence) => void): () => void {
  const { win, doc, clock } = inputs;
  let shown = true;
  let question = 0;
  let running = true;
  let lastActivityMs = -Infinity;
  const presence = (): Presence => ({
    visible: shown && doc.visibilityState === "visible",
    focused: doc.hasFocus(),
  });

  const askShown = () => {
    const asked = ++question;
    inputs
      .isShown()
      .catch(() => true)
      .then((answer) => {
        if (!running || asked !== question) return;
        shown = answer;
        report(presence());
      });
  };
  const onActivity = () => {
    const now = clock.now();
    if (now - lastActivityMs < ACTIVITY_REPORT_INTERVAL_MS) return;
    lastActivityMs = now;
    report(presence());
  };
  const onPageHide = () => report({ visible: false, focused: false });

  const activity = ["pointerdown", "pointermove", "keydown", "wheel"] as const;
  win.addEventListener("focus", askShown);
  win.addEventListener("blur", askShown);
  doc.addEventListener("visibilitychange", askShown);
  win.addEventListener("pagehide", onPageHide);
  for (const name of activity) win.addEventListener(name, onActivity, { passive: true });
  askShown();

  return () => {
    running = false;
    win.removeEventListener("focus", askShown);
    win.removeEventListener("blur", askShown);
    doc.removeEventListener("visibilitychange", askShown);
    win.removeEventListener("pagehide", onPageHide);
    for (const name of activity) win.removeEventListener(name, onActivity);
  };
}
