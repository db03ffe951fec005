import type { Mark } from "./import-texts";

// Small marks for the course systems and the browser the extension lives in (any browser: a plain window).
const MARK_NAMES: Record<Mark, string> = { canvas: "Canvas", blackboard: "Blackboard", browser: "Your browser" };

export function SystemMark({ mark, size = 18 }: { mark: Mark; size?: number }) {
  return (
    <svg viewBox="0 0 24 24" width={size} height={size} role="img" aria-label={MARK_NAMES[mark]} className="shrink-0">
      {mark === "canvas" && (
        <>
          <circle cx="12" cy="12" r="11" fill="#e4412b" />
          <circle cx="12" cy="12" r="4.2" fill="none" stroke="white" strokeWidth="2.2" />
          {[0, 60, 120, 180, 240, 300].map((angle) => (
            <circle key={angle} cx={12 + 7.4 * Math.cos((angle * Math.PI) / 180)} cy={12 + 7.4 * Math.sin((angle * Math.PI) / 180)} r="1.3" fill="white" />
          ))}
        </>
      )}
      {mark === "blackboard" && (
        <>
          <rect x="1" y="1" width="22" height="22" rx="6" fill="#1c1917" />
          <path d="M7.5 6.5h5a3 3 0 0 1 0 6h-5zm0 6h5.8a2.6 2.6 0 0 1 0 5.2H7.5z" fill="none" stroke="white" strokeWidth="2" strokeLinejoin="round" />
        </>
      )}
      {mark === "browser" && (
        <>
          <rect x="1.5" y="3" width="21" height="18" rx="3.5" fill="#f5f5f4" stroke="#78716c" strokeWidth="1.5" />
          <path d="M1.5 8.5h21" stroke="#78716c" strokeWidth="1.5" />
          <circle cx="5" cy="5.8" r="1" fill="#78716c" />
          <circle cx="8" cy="5.8" r="1" fill="#78716c" />
          <path d="M8 14.5h8M8 17.5h5" stroke="#a8a29e" strokeWidth="1.5" strokeLinecap="round" />
        </>
      )}
    </svg>
  );
}
