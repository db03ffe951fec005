import { cva, type VariantProps } from "class-variance-authority";
import type { ReactNode } from "react";

const badge = cva("tv-badge inline-flex items-center rounded-full px-2 py-0.5 text-xs font-medium", {
  variants: {
    tone: {
      accent: "bg-indigo-100 text-indigo-800",
      positive: "bg-green-100 text-green-800",
      informative: "bg-sky-100 text-sky-800",
      caution: "bg-amber-100 text-amber-900",
      neutral: "bg-neutral-100 text-neutral-700",
      destructive: "bg-red-100 text-red-800",
    },
  },
  defaultVariants: { tone: "neutral" },
});

export function Badge({ tone, children }: VariantProps<typeof badge> & { children: ReactNode }) {
  return <span className={badge({ tone })}>{children}</span>;
}
