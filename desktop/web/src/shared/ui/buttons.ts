import { cva } from "class-variance-authority";

// The main window's buttons: a dark primary, a quiet secondary, and a bare text button.
export const button = cva(
  "inline-flex items-center justify-center gap-1.5 rounded-full font-medium transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-default disabled:opacity-45",
  {
    variants: {
      kind: {
        primary: "bg-stone-900 text-white hover:bg-stone-700 disabled:hover:bg-stone-900",
        secondary: "border border-stone-200 bg-white text-stone-800 hover:border-stone-300 hover:bg-stone-50",
        quiet: "text-stone-600 hover:bg-stone-100 hover:text-stone-900",
      },
      size: { sm: "h-8 px-3 text-[13px]", md: "h-9 px-4 text-sm" },
    },
    defaultVariants: { kind: "secondary", size: "md" },
  },
);
