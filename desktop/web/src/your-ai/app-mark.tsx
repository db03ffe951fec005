import clsx from "clsx";
import { siClaude, siGooglegemini, type SimpleIcon } from "simple-icons";
import { BrandMark } from "../shared/ui/brand-mark";
import { appById, type AppId } from "./apps";

// Each outside app's tile: the maker's mark where the free icon set carries it, else its initial, which is then
// the only one of its letter among the apps; a generic spark when none is chosen.
const TONE: Record<AppId, string> = {
  chatgpt: "bg-emerald-600",
  claude: "bg-[#d97757]",
  gemini: "bg-[#8e75b2]",
  grok: "bg-stone-800",
};
const MARKS: Partial<Record<AppId, SimpleIcon>> = { claude: siClaude, gemini: siGooglegemini };

export function AppMark({ app, size = 20, className }: { app: AppId | null; size?: number; className?: string }) {
  const style = { width: size, height: size, fontSize: Math.round(size * 0.5) };
  if (app === null) {
    return (
      <span aria-hidden style={style} className={clsx("grid shrink-0 place-items-center rounded-md bg-sky-600 font-semibold text-white", className)}>
        ✦
      </span>
    );
  }
  const mark = MARKS[app];
  return (
    <span aria-hidden style={style} className={clsx("grid shrink-0 place-items-center rounded-md font-semibold text-white", TONE[app], className)}>
      {mark ? <BrandMark icon={mark} size={Math.round(size * 0.62)} color="white" /> : appById(app).name.slice(0, 1)}
    </span>
  );
}
