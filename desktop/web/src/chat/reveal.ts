// How fast a streamed answer is revealed: at least 120 characters a second, faster when much is waiting, so that
// what has arrived shows within about 450 ms of arriving; every step ends at white space so words appear whole.

export const REVEAL_MIN_CHARS_PER_S = 120;
export const REVEAL_CATCH_UP_MS = 450;
export const REVEAL_FRAME_MS = 16;
// Words revealed within this long still fade in; older ones are plain text.
export const FADE_MS = 300;

export class Reveal {
  shown = 0;
  private seenLength = 0;
  private charsPerS = REVEAL_MIN_CHARS_PER_S;
  private elapsed = 0;
  private steps: { at: number; shown: number }[] = [];

  // Where the words that are still fading in begin.
  get fadeFrom(): number {
    return this.steps.find((step) => step.at > this.elapsed - FADE_MS)?.shown ?? this.shown;
  }

  // The length to show after `elapsed_ms` more, given the text arrived so far.
  step(text: string, elapsed_ms: number, streaming: boolean): number {
    if (text.length < this.shown) this.shown = 0;
    this.elapsed += elapsed_ms;
    this.steps.push({ at: this.elapsed, shown: this.shown });
    while (this.steps.length > 0 && this.steps[0]!.at <= this.elapsed - FADE_MS) this.steps.shift();
    if (text.length !== this.seenLength) {
      // New text sets the pace for everything still pending.
      this.seenLength = text.length;
      this.charsPerS = Math.max(REVEAL_MIN_CHARS_PER_S, ((text.length - this.shown) * 1000) / REVEAL_CATCH_UP_MS);
    }
    if (this.shown >= text.length) return (this.shown = text.length);
    let next = Math.min(text.length, this.shown + Math.max(1, Math.ceil((this.charsPerS * elapsed_ms) / 1000)));
    while (next < text.length && !/\s/.test(text[next]!)) next++;
    // A word still arriving waits for its end, unless the stream is over.
    if (next === text.length && streaming && !/\s$/.test(text)) {
      const lastSpace = text.search(/\s\S*$/);
      next = Math.max(this.shown, lastSpace);
    }
    return (this.shown = next);
  }
}
