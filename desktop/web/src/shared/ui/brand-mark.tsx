import type { SimpleIcon } from "simple-icons";

// A maker's mark as the free icon set draws it (one path on a 24 x 24 grid), in the given colour.
export function BrandMark({ icon, size, color = `#${icon.hex}`, label }: { icon: SimpleIcon; size: number; color?: string; label?: string }) {
  return (
    <svg viewBox="0 0 24 24" width={size} height={size} className="shrink-0" {...(label ? { role: "img", "aria-label": label } : { "aria-hidden": true })}>
      <path d={icon.path} fill={color} />
    </svg>
  );
}
