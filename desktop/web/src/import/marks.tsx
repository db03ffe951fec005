import type { Mark } from "./import-texts";

// Small marks for the course systems and the browser the extension lives in.
const MARK_NAMES: Record<Mark, string> = { canvas: "Canvas", blackboard: "Blackboard", chrome: "Chrome" };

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
      {mark === "chrome" && (
        <>
          <circle cx="12" cy="12" r="11" fill="#f5f5f4" stroke="#d6d3d1" />
          <path d="M12 1a11 11 0 0 1 9.5 5.5H12z" fill="#ea4335" />
          <path d="M21.5 6.5A11 11 0 0 1 12 23l4.7-8.3z" fill="#fbbc04" />
          <path d="M12 23A11 11 0 0 1 2.5 6.5l4.8 8.2z" fill="#34a853" />
          <circle cx="12" cy="12" r="4.6" fill="white" />
          <circle cx="12" cy="12" r="3.4" fill="#4285f4" />
        </>
      )}
    </svg>
  );
}
