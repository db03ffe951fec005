import "./letters.css";

// A text drawn one grapheme at a time, each a little after the one before; read out whole.
// "type" shows each letter as if typed; "wave" lifts it in; "slam" drops it from large.
export type LetterMotion = "type" | "wave" | "slam";

const LETTER_STEP_MS: Record<LetterMotion, number> = { type: 80, wave: 35, slam: 35 };

const segmenter = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

export function graphemes(text: string): string[] {
  return segmenter ? [...segmenter.segment(text)].map((part) => part.segment) : Array.from(text);
}

export function AnimatedLetters({ text, motion, offset = 0 }: { text: string; motion: LetterMotion; offset?: number }) {
  return (
    <>
      <span className="sr-only">{text}</span>
      <span aria-hidden="true" className={`lt-letters-${motion}`}>
        {graphemes(text).map((letter, index) => (
          <span key={index} className="lt-letter" style={{ animationDelay: `${(offset + index) * LETTER_STEP_MS[motion]}ms` }}>
            {letter}
          </span>
        ))}
      </span>
    </>
  );
}
