// A lecture change waits at most this long for a frame to draw it in.
export const FRAME_FALLBACK_MS = 100;

// What drawing once a frame needs of the page; each scheduling call returns its cancel.
export interface FrameHost {
  hidden(): boolean;
  frame(action: () => void): () => void;
  timer(delay_ms: number, action: () => void): () => void;
}

export const pageFrames: FrameHost = {
  hidden: () => document.hidden,
  frame(action) {
    const frame = requestAnimationFrame(action);
    return () => cancelAnimationFrame(frame);
  },
  timer(delay_ms, action) {
    const timer = window.setTimeout(action, delay_ms);
    return () => clearTimeout(timer);
  },
};

// Draws once now and then at most once a frame however many changes come in between, so a fast feed's messages
// redraw together. A hidden window gets no frames, and may lose its pending one: it draws at once, or on the
// timer, instead. Returns the stop.
export function drawOncePerFrame(subscribe: (changed: () => void) => () => void, draw: () => void, host: FrameHost): () => void {
  let pending: (() => void) | null = null;
  const drawNow = () => {
    pending?.();
    pending = null;
    draw();
  };
  const unsubscribe = subscribe(() => {
    if (host.hidden()) drawNow();
    else if (!pending) {
      const stopFrame = host.frame(drawNow);
      const stopTimer = host.timer(FRAME_FALLBACK_MS, drawNow);
      pending = () => {
        stopFrame();
        stopTimer();
      };
    }
  });
  drawNow();
  return () => {
    unsubscribe();
    pending?.();
    pending = null;
  };
}
