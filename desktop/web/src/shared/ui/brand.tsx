// The product's mark (a small face in a rounded tile) and its word, as the sidebar and the cover screens show them.
export function BrandMark({ size = 28 }: { size?: number }) {
  return (
    <svg viewBox="0 0 32 32" width={size} height={size} aria-hidden="true" focusable="false">
      <rect x="1" y="1" width="30" height="30" rx="9" className="fill-sky-600" />
      <circle cx="11.5" cy="14" r="2.4" fill="white" />
      <circle cx="20.5" cy="14" r="2.4" fill="white" />
      <path d="M11.5 20.5q4.5 3.2 9 0" stroke="white" strokeWidth="2" strokeLinecap="round" fill="none" />
    </svg>
  );
}

export function Brand() {
  return (
    <span className="flex items-center gap-2">
      <BrandMark />
      <span className="text-lg font-semibold tracking-tight text-stone-900">tarvik</span>
    </span>
  );
}

// The app before the student's state is known: the mark and nothing else.
export function EmptyFrame() {
  return (
    <div className="grid h-full place-items-center bg-stone-50" aria-busy="true">
      <BrandMark size={44} />
    </div>
  );
}
