import "./letters.css";

// A text drawn one grapheme at a time, each a little after the one before; read out whole.
export const LETTER_STEP_MS = 35;

const segmenter = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

export function graphemes(text: string): string[] {
  return segmenter ? [...segmenter.segment(text)].map((part) => part.segment) : Array.from(text);
}

export function AnimatedLetters({ text, motion, offset = 0 }: { text: string; motion: "wave" | "slam"; offset?: number }) {
  return (
    <>
      <span className="sr-only">{text}</span>
      <span aria-hidden="true" className={`tv-letters-${motion}`}>
        {graphemes(text).map((letter, index) => (
          <span key={index} className="tv-letter" style={{ animationDelay: `${(offset + index) * LETTER_STEP_MS}ms` }}>
            {letter}
          </span>
        ))}
      </span>
    </>
  );
}
