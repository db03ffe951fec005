import clsx from "clsx";

export interface SpokenWord {
  key: string;
  text: string;
  // Words of the not-yet-final tail take the caller's tail class.
  tentative?: boolean;
}

// One span per word; a span fades in when it first appears, and kept words never animate again because their
// keys stay the same.
export function WordSpans({ words, tentativeClassName }: { words: SpokenWord[]; tentativeClassName?: string }) {
  return (
    <>
      {words.map((word, index) => (
        <span key={word.key} className={clsx("tv-word tv-word-new", word.tentative && tentativeClassName)}>
          {index === 0 ? word.text : ` ${word.text}`}
        </span>
      ))}
    </>
  );
}
